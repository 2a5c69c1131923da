// Helpers of the state tests: a scratch folder, stream text and states built from a table.
#pragma once

#include <gio/gio.h>
#include <glib/gstdio.h>

#include <memory>
#include <string>

#include "webappstate/StateDocument.h"

namespace webappstate_test {

using namespace quorin::qwa::contextState;

inline std::string readAll(GInputStream& stream) {
    std::string text;
    char chunk[512];
    gssize got;
    while ((got = g_input_stream_read(&stream, chunk, sizeof chunk, nullptr, nullptr)) > 0)
        text.append(chunk, static_cast<size_t>(got));
    return text;
}

inline std::shared_ptr<GInputStream> streamOf(const std::string& text) {
    return std::shared_ptr<GInputStream>(
        g_memory_input_stream_new_from_data(g_memdup2(text.data(), text.size()),
                                            static_cast<gssize>(text.size()), g_free),
        g_object_unref);
}

// A fresh folder under the system's temporary folder, removed with everything in it.
class ScratchFolder {
  public:
    ScratchFolder() {
        char* made = g_dir_make_tmp("webappstate-XXXXXX", nullptr);
        path_ = made;
        g_free(made);
    }
    ~ScratchFolder() {
        std::string command = "rm -rf '" + path_ + "'";
        if (std::system(command.c_str()) != 0) return;
    }
    const std::string& path() const { return path_; }
    std::string uri() const { return "file://" + path_; }

  private:
    std::string path_;
};

}  // namespace webappstate_test
