// Fuzzes the dictionary configuration reader with configuration text held in memory, then
// activates, saves and frees what it loaded (file names stay inside a scratch folder).
#include <FuzzScratch.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "wlf_conv.h"

namespace {

// The scratch folder becomes the working folder, where saving writes what it names.
bool enterScratch() {
    const std::string& dir = fuzzscratch::folder();
    if (dir.empty() || chdir(dir.c_str()) != 0) abort();
    std::filesystem::create_directory("rewrite");
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool entered = enterScratch();
    (void)entered;
    std::string text(reinterpret_cast<const char*>(data), size);
    text = "[DIC_CONF]\n" + std::string(text.c_str());
    // Names stay inside the scratch folder: saving writes the user dictionaries it names.
    for (char& c : text)
        if (c == '/') c = '_';
    wlf_state* state = wlf_get_info(WLF_UTF8);
    if (!state) return 0;
    if (wlf_load_lang(state, text.c_str(), 1, 0) >= 0) {
        wlf_set_active_lang(state, 0);
        wlf_set_input(state, reinterpret_cast<const unsigned char*>("ねこ"));
        wlf_get_conversion(state, 1, 0, 0, 55);
        wlf_free_lang(state, 0);
    }
    wlf_destroy(state);
    fuzzscratch::clearInput({"rewrite"});
    return 0;
}
