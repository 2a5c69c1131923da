// Fuzzes sort-friendly formatting of titles (any bytes, any language key) and the reading of
// script error texts.
#include <FuzzScratch.h>
#include <contentcatalog.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "ccat_internal.h"

namespace {

// The rule set is loaded once at start-up from three rule files written to a scratch folder, then
// shared by all inputs. The first byte of an input picks the language key and the rest is the
// title, which is formatted under both flag values and then read as a script error text.
SortFormatSet* g_set = nullptr;

void writeRule(const std::string& dir, const std::string& json) {
    mkdir(dir.c_str(), 0755);
    std::ofstream(dir + "/titleformat.json") << json;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string root = fuzzscratch::folder();
    if (root.empty()) abort();
    std::string folder = root;
    // mkdir creates one level at a time, so the path grows part by part.
    for (const char* part : {"/usr", "/share", "/ccat", "/resources", "/locales"}) {
        folder += part;
        mkdir(folder.c_str(), 0755);
    }
    writeRule(folder, R"({"search":"^(the|a) (.*)$","replace":"$2, $1"})");
    writeRule(folder + "/de",
              R"({"search":"^(%s) ","exclusionWordList":"der|die|das","replace":""})");
    writeRule(folder + "/fr", R"x({"search":"(l')","replace":"$1$1"})x");
    // Set before the rule set is created, so that the root is in place when the rules are looked
    // up.
    setenv("QZ_TEST_ROOT", root.c_str(), 1);
    g_set = sortFriendlyFormatCreate("titleformat");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* const kLanguages[] = {"",       "de",         "de-AT", "fr_FR",
                                             "en-x-a", "zh-Hant-TW", "@@"};
    if (size == 0) return 0;
    // Seven keys: a first byte of 9 picks index 2, "de-AT".
    const char* language = kLanguages[data[0] % (sizeof kLanguages / sizeof *kLanguages)];
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    for (int flags = 0; flags < 2; ++flags) {
        char* out = nullptr;
        sortFriendlyFormat(g_set, language, flags, text.data(), text.size(), &out);
        free(out);
    }
    CatalogWorker worker{};
    // The title is passed with its length and may hold zero bytes; the error text is a C string,
    // so it is cut at the first one.
    const std::string terminated(text.c_str());
    ccat::parseScriptError(terminated.c_str(), &worker);
    fuzzscratch::clearInput({"usr"});
    return 0;
}
