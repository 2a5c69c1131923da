// Fuzzes what the chrome reads from its page host and the web processes: the framed messages of
// the page channel, and the script values and call arguments they carry.
#include <stddef.h>
#include <stdint.h>

#include "page_channel.h"
#include "page_values.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static JSGlobalContextRef context = JSGlobalContextCreate(nullptr);
    pagechan::Framer framer;
    // The bytes arrive in two reads, split where the first byte says.
    size_t split = size ? data[0] % (size + 1) : 0;
    framer.append(reinterpret_cast<const char*>(data), split);
    framer.append(reinterpret_cast<const char*>(data) + split, size - split);
    while (pagechan::Json message = framer.next()) {
        (void)pagechan::intField(message.get(), "id");
        (void)pagechan::textField(message.get(), "op");
        auto arguments = pagechan::argumentsFromJson(
            context, cJSON_GetObjectItemCaseSensitive(message.get(), "args"),
            [](int) { return static_cast<JSValueRef>(nullptr); });
        (void)arguments;
        JSValueRef value = pagechan::valueFromJson(
            context, cJSON_GetObjectItemCaseSensitive(message.get(), "value"), nullptr);
        pagechan::Json back = pagechan::valueToJson(context, value, nullptr);
        (void)back;
    }
    return 0;
}

// The script machine of the values is kept for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libjavascriptcoregtk-4.0.so\n";
}
