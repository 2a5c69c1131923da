// The ICU plug-in entry: registers the Chinese word break iterator for the configured language
// and for zh_CN, and unregisters them again.
#include <unicode/locid.h>

#include <string>

#include "cjk_log.h"
#include "cjk_word_break.h"
#include "icu_plugin_api.h"

// The process log mask; a process that provides its own word takes precedence.
uint32_t g_vexo33_log_mask __attribute__((weak)) = 0;

namespace {

// Slot 0 holds the registration for the configured language, slot 1 the one for zh_CN. Null means
// there is nothing to unregister, so load and unload must keep that meaning.
URegistryKey s_keys[2] = {nullptr, nullptr};

// The function is declared weak, so its address is null when the ICU in the process has no plug-in
// loader, and it has to be tested before the call. A null name becomes "", which the %s of the log
// lines can print.
const char* plugName(UPlugData* data) {
    const char* name = uplug_getPlugName ? uplug_getPlugName(data) : nullptr;
    return name ? name : "";
}

// Creates an iterator and registers it for the locale; false (logged) on failure.
bool registerFor(UPlugData* data, const std::string& options, const char* locale,
                 URegistryKey& key) {
    UErrorCode status = U_ZERO_ERROR;
    auto* iterator =
        new Vexo33::ZHSegmenterWordBreakIterator(icu::UnicodeString::fromUTF8(options), status);
    if (U_FAILURE(status)) {
        cjk_crit(
            "ZHSegmenterWordBreakIterator:pluginCtorFailed:name=%s,error=%s:not installing plugin",
            plugName(data), u_errorName(status));
        // ICU has not been given the iterator yet, so it is still ours to delete. The registration
        // below adopts it, and nothing after that call may delete it.
        delete iterator;
        return false;
    }
    key = icu::BreakIterator::registerInstance(iterator, icu::Locale(locale), UBRK_WORD, status);
    if (U_FAILURE(status)) {
        cjk_crit(
            "ZHSegmenterWordBreakIterator:pluginRegistrationFailed:name=%s,error=%s:not installing "
            "plugin",
            plugName(data), u_errorName(status));
        key = nullptr;
        return false;
    }
    return true;
}

void load(UPlugData* data) {
    const char* config = uplug_getConfiguration ? uplug_getConfiguration(data) : nullptr;
    std::string text = config ? config : "";
    size_t comma = text.find(',');
    // "zh_TW,some options" gives the tag "zh_TW" and the options "some options". Without a comma,
    // npos makes substr take the whole text, so "zh" is the tag and the options are empty.
    std::string tag = text.substr(0, comma);
    std::string options = comma == std::string::npos ? "" : text.substr(comma + 1);
    cjk_info("ZHSegmenterWordBreakIterator:pluginConfigData:langTag=%s,options=%s:", tag.c_str(),
             options.c_str());
    // zh_CN is tried only after the configured language succeeded. If zh_CN then fails, the first
    // registration stays in force.
    if (!registerFor(data, options, tag.c_str(), s_keys[0])) return;
    registerFor(data, options, "zh_CN", s_keys[1]);
}

void unload(UPlugData* data) {
    for (URegistryKey& key : s_keys) {
        // Skips slots that were never filled or are already released, so unloading after a failed
        // or partial load works.
        if (!key) continue;
        UErrorCode status = U_ZERO_ERROR;
        UBool removed = icu::BreakIterator::unregister(key, status);
        // Cleared whatever the outcome, so a later unload cannot pass the same key to ICU again.
        key = nullptr;
        if (!removed || U_FAILURE(status))
            cjk_error("ZHSegmenterWordBreakIterator:pluginUnRegisterFailed:name=%s,error=%s:",
                      plugName(data), u_errorName(status));
    }
}

}  // namespace

// The token is returned for each reason, even when registering fails. Failures are only logged,
// and the status argument is left untouched.
extern "C" UPlugTokenReturn ZHSegmenterBIPlugin(UPlugData* data, UPlugReason reason, UErrorCode*) {
    if (reason == UPLUG_REASON_QUERY) {
        if (uplug_setPlugName) uplug_setPlugName(data, "ZHSegmenterBreakIterator Plugin");
        if (uplug_setPlugLevel) uplug_setPlugLevel(data, UPLUG_LEVEL_HIGH);
    } else if (reason == UPLUG_REASON_LOAD) {
        load(data);
    } else if (reason == UPLUG_REASON_UNLOAD) {
        unload(data);
    }
    return UPLUG_TOKEN;
}
