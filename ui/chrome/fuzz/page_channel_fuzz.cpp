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

// The engine's own allocations are told apart by their callers, so allocation stacks are walked
// in full: the engine is built without frame pointers, and the quick walk stops inside it.
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}

// The script machine of the values is kept for the life of the process, and with it what the
// engine keeps where the leak checker does not look: the global object's start-up strings, the
// names it interns and the code its compiler thread links.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:JSC::JSGlobalObject::init\nleak:WTF::AtomStringImpl::add\n"
           "leak:JSC::LinkBuffer::linkCode\n";
}
