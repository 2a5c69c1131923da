// A private X server for tests: Xvfb on a display number it picks itself, stopped with the
// object. Sets DISPLAY for the test program.
#pragma once

#include <sys/types.h>

#include <string>

namespace devmodels {

class XvfbServer {
  public:
    // Starts Xvfb with the given screen size; ok() tells whether it came up. With a resolution in
    // dots per inch the server also runs without the shared-memory extension (cairo keeps a
    // record of its shared-memory pool past the closing of a display, which leak checks report).
    explicit XvfbServer(const char* screen = "1072x1448x24", const char* dpi = nullptr);
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool ok() const { return !display_.empty(); }
    const std::string& display() const { return display_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace devmodels
