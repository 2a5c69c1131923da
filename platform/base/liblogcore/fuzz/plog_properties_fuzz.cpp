// Feeds arbitrary texts to the logLevel and logMask properties through the bus library.
#include <FuzzScratch.h>
#include <plog.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static uint32_t mask = PLOG_INFO_LEVEL;
    static SipcHandleStruct* service = [] {
        // Level files stay out of /var, in the scratch folder.
        if (fuzzscratch::folder().empty()) std::abort();
        setenv("QZ_TEST_ROOT", fuzzscratch::folder().c_str(), 1);
        g_vexo33_log_mask = 0;
        SipcHandleStruct* h = SipcOpen("com.vexo33.fuzz");
        PlogInitLogProperties(h, &mask);
        return h;
    }();
    static SipcHandleStruct* client = SipcOpenNoName();
    if (size == 0) return 0;
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    // Persistent levels would write files; keep the marker off.
    const char* property = (data[0] & 1) ? "logMask" : "logLevel";
    if (text.find('\0') != std::string::npos) return 0;
    if (SipcSetStringProperty(client, "com.vexo33.fuzz", property, text.c_str()) == 0)
        mask &= ~PLOG_PERSISTENT;
    char* value = nullptr;
    if (SipcGetStringProperty(client, "com.vexo33.fuzz", "logLevel", &value) == 0)
        SipcFreeString(value);
    (void)service;
    fuzzscratch::clearInput();
    return 0;
}
