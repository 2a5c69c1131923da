// The waits on web processes: a web process that a call of ours waits on, or that left a call
// unanswered within the bound, is busy for every call into its pages but those made while it
// waits for this process itself; each view that met it is told once it is busy no more.
#pragma once

#include <functional>

#include "page_channel.h"
#include "pagehost.h"

namespace webwait {

// Who is told how a call left unanswered ended.
struct Settle {
    PagehostCallSettled fn = nullptr;
    void* data = nullptr;
};

// How a view is told, from the main loop, that the web process it met is busy no more.
void setPageFreeHandler(std::function<void(int view)> handler);

// Whether a call into the view's page in the live web process now would wait behind another: a
// call of ours waits on it lower on the stack, or it left calls unanswered within the bound, and
// it is not waiting for this process itself (we serve a request it made since it last left a
// call unanswered). If so the view met the busy process: it is told once it is busy no more.
bool meetsBusy(const pagechan::Peer* web, int view);
// Whether the view met a busy web process and has not been told yet that it is busy no more.
bool held(int view);

// A request of the web process served here: while it lasts, the process waits for this one and
// answers its calls.
class Serving {
  public:
    explicit Serving(const pagechan::Peer* web);
    ~Serving();
    Serving(const Serving&) = delete;
    Serving& operator=(const Serving&) = delete;

  private:
    const pagechan::Peer* web_;
};

// A call's reply and how the call went (PAGEHOST_CALL_ANSWERED, _NOT_REACHED, _UNANSWERED or
// _TOO_LARGE).
struct Answer {
    pagechan::Json reply;
    int outcome;
};
// Sends the request into the view's page and waits for the reply, as long as the channel's
// bound, or, nested in another wait, as long as is left of the outermost wait's bound. Left
// unanswered by the live process, the call makes it busy, and its end is told to the settle:
// answered when the page ran it late, or began it before its document went; not reached when
// the document went before it began.
Answer callAndWait(pagechan::Peer* web, int view, pagechan::Json request, const Settle& settle);
// Sends the request into the view's page, which met its busy process, without waiting (the
// process is busy until it answers): PAGEHOST_CALL_QUEUED, or _NOT_REACHED or _TOO_LARGE when it
// could not be sent.
int queue(pagechan::Peer* web, int view, pagechan::Json request);
// The web process began running one of our calls ("began", with the number the call carried).
void began(const pagechan::Peer& web, const cJSON* event);
// The view goes on in another web process, or in none: the calls the one it leaves had not begun
// end as not reached at once, those it had begun as answered, and a late answer to them counts
// no more; the view is busy no more.
void viewLeft(const pagechan::Peer* web, int view);
// The web process ended: its calls end as the view's page had or had not begun them (a wait
// still on the stack tells its own), and the views that met it are told.
void webEnded(const pagechan::Peer& web);
// The page host and all its web processes end.
void endAll();

}  // namespace webwait
