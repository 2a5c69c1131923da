// Internal helpers of the keyboard library: log lines, device paths, the global lock and the
// calls its parts make of each other.
#pragma once

#include <sys/time.h>

#include <cstdarg>
#include <string>

#include "plog.h"
#include "softkeys.h"
#include "testroot.h"

// Debug lines of the keyboard carry the file, function and line at their end.
#define KB_DEBUG(format, ...) plog_debug(1, format, ##__VA_ARGS__, __FILE__, __func__, __LINE__)

#define KB_PATH_MAX 4096

namespace kb {

// Holds g_mutex for a scope.
class Lock {
  public:
    Lock() { pthread_mutex_lock(&g_mutex); }
    ~Lock() { pthread_mutex_unlock(&g_mutex); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
};

// A performance mark: "P def:kb:time=<start> delay=<ms>:<name>".
class PerfMark {
  public:
    PerfMark() { gettimeofday(&start_, nullptr); }
    void mark(const char* name) const;
    long long startMs() const { return start_.tv_sec * 1000LL + start_.tv_usec / 1000; }

  private:
    struct timeval start_;
};

long long nowMs();

// Formats a device path; false (and nothing usable) when it does not fit KB_PATH_MAX bytes.
bool formatPath(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The file to open for a device path (below the test root in test builds).
std::string devicePath(const std::string& path);
bool fileExists(const std::string& path);

// A language code is safe to put into a path only when it is made of [A-Za-z0-9_] and names a
// directory under the keyboard root.
bool languageCodeIsSafe(const char* language);

// The keyboard process's multi-touch flag (0 when it defines none).
int multitouch();
// Asks the client for the text before the cursor from the main loop's idle queue.
void scheduleSurround();

// Replaces an owned text of globals with a copy of value (under g_mutex).
void replaceText(char** field, const char* value);

// Key map helpers.
int keymapCandidateHeight();
int keymapTotalHeight();
double largeFontScale();
PangoFontDescription* scaledFont(const char* description, bool large);

// Drawing helpers shared by the keyboard and the candidate bar.
void clearDiacriticalRow();
int diacriticalRowCount();
void setIdLocked(int id);
void drawImageCentred(GdkPixmap* pixmap, GdkPixbuf* image, int x, int y, int width, int height);
GdkPixbuf* loadImage(const char* path);
cJSON* makeWidget(const char* name, const char* value, bool enabled, bool selected, int top,
                  int left, int width, int height, bool accessible, const char* role);
// Publishes a widget array into *published under g_mutex, deleting the old one.
void publishWidgets(cJSON** published, cJSON* local);
// Names for the log lines of a widget array.
struct WidgetArrayNames {
    const char* drawFunction;
    const char* createFailure;
    void (*clear)();  // drops the published array
};
// At the start of a draw: a new local array while the screen reader is active, else the
// published array dropped.
void beginWidgets(cJSON** local, const WidgetArrayNames& names);
// Drops the published array (and a differing local one) under g_mutex.
void clearWidgets(cJSON** published, cJSON** local, const char* function, const char* what);

// Candidate bar pieces called by the messaging side.
void candidateCloseExtAndRedraw();
// Drops the refresh a key press armed: the field it was armed in has closed.
void cancelCandidateRefresh();

// Prediction plug-in access under g_mutex for the messaging thread.
bool candidateFlagsOn();

// Settings file: writes it with the current values (config_update_settings); false when it
// could not be written whole, which leaves the old file. Skipped writes (no scan yet) count as
// written.
bool updateSettings(const char* path);

// Messaging side.
void setLargeFont(int value);
void setScreenReaderAvailable(int value);
void processPendingNow();

}  // namespace kb
