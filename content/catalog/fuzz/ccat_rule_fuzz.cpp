// Fuzzes the loading of a sort-format rule file and one use of the loaded rule.
#include <FuzzScratch.h>
#include <contentcatalog.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

namespace {
std::string g_file;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string root = fuzzscratch::folder();
    if (root.empty()) abort();
    std::string folder = root;
    for (const char* part : {"/usr", "/share", "/ccat", "/resources", "/locales"}) {
        folder += part;
        mkdir(folder.c_str(), 0755);
    }
    g_file = folder + "/titleformat.json";
    setenv("QZ_TEST_ROOT", root.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::ofstream(g_file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    SortFormatSet* set = sortFriendlyFormatCreate("titleformat");
    char* out = nullptr;
    const std::string text = "The Title, of the Rule: aaa 123";
    sortFriendlyFormat(set, "", 1, text.data(), text.size(), &out);
    free(out);
    sortFriendlyFormatDestroy(set);
    // The folders stay for the next input; the rule file and whatever else it left go.
    std::remove(g_file.c_str());
    fuzzscratch::clearInput({"usr"});
    return 0;
}
