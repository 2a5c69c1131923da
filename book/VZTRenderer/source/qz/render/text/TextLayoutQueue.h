// The text layout's shared work queue: work that layout posts from any thread, run in the
// order it was posted by the thread that drains the queue. One exists while the renderer's
// session lives.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace qz {

class TextLayoutQueue {
  public:
    // Makes the process-wide queue when there is none.
    static void create();
    // Destroys it with the work still queued, which never runs.
    static void destroy();
    // Null while no queue exists.
    static TextLayoutQueue* instance();

    void post(std::function<void()> work);
    // Runs the work queued so far, oldest first; work posted meanwhile waits for the next
    // call. Answers how much ran.
    size_t runPending();
    size_t size() const;

  private:
    mutable std::mutex lock_;
    std::deque<std::function<void()>> work_;
};

}  // namespace qz
