// Message catalogue lookups through gettext and formatting with ICU's message formatter.
#include "srmessages.h"

#include <libintl.h>
#include <pthread.h>
#include <unicode/umsg.h>
#include <unicode/ustring.h>

#include <clocale>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include <plog.h>

#include "testroot.h"

namespace {

pthread_mutex_t g_catalogueLock = PTHREAD_MUTEX_INITIALIZER;

UChar* formatPattern(const UChar* pattern, va_list args) {
    const char* locale = setlocale(LC_ALL, nullptr);
    UErrorCode status = U_ZERO_ERROR;
    va_list measure;
    va_copy(measure, args);
    int32_t len = u_vformatMessage(locale, pattern, -1, nullptr, 0, measure, &status);
    va_end(measure);
    if (status != U_BUFFER_OVERFLOW_ERROR) return nullptr;
    auto* out = static_cast<UChar*>(calloc(len + 1, sizeof(UChar)));
    if (!out) return nullptr;
    status = U_ZERO_ERROR;
    u_vformatMessage(locale, pattern, -1, out, len + 1, args, &status);
    if (U_FAILURE(status)) {
        free(out);
        return nullptr;
    }
    return out;
}

}  // namespace

extern "C" {

const char* getMessage(const char* domain, const char* id) {
    if (!domain || !id) return nullptr;
    if (pthread_mutex_lock(&g_catalogueLock) != 0)
        plog_error("E def:Error in acquiring mutex lock:lock_fail:Func : %s Line :%d", "getMessage",
                   __LINE__);
    static const std::string localeDir = qzDevicePath("/usr/share/locale");
    bindtextdomain(domain, localeDir.c_str());
    textdomain(domain);
    bind_textdomain_codeset(domain, "UTF-8");
    const char* text = dcgettext(nullptr, id, LC_MESSAGES);
    if (pthread_mutex_unlock(&g_catalogueLock) != 0)
        plog_error("E def:Error in releasing mutex lock:unlock_fail:Func : %s Line :%d",
                   "getMessage", __LINE__);
    if (!text || text == id || strcmp(text, id) == 0) return nullptr;
    return text;
}

char* formatMessage(const char* domain, const char* id, ...) {
    UChar* pattern = CharToUChar(getMessage(domain, id));
    if (!pattern) return nullptr;
    va_list args;
    va_start(args, id);
    UChar* formatted = formatPattern(pattern, args);
    va_end(args);
    free(pattern);
    char* out = formatted ? UCharToChar(formatted) : nullptr;
    free(formatted);
    return out;
}

UChar* CharToUChar(const char* utf8) {
    if (!utf8) return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    int32_t len = 0;
    u_strFromUTF8Lenient(nullptr, 0, &len, utf8, -1, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR) return nullptr;
    auto* out = static_cast<UChar*>(calloc(len + 1, sizeof(UChar)));
    if (!out) return nullptr;
    status = U_ZERO_ERROR;
    u_strFromUTF8Lenient(out, len + 1, nullptr, utf8, -1, &status);
    if (U_FAILURE(status)) {
        free(out);
        return nullptr;
    }
    return out;
}

char* UCharToChar(const UChar* utf16) {
    if (!utf16) return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    int32_t len = 0;
    u_strToUTF8(nullptr, 0, &len, utf16, -1, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR) return nullptr;
    auto* out = static_cast<char*>(calloc(len + 1, 1));
    if (!out) return nullptr;
    status = U_ZERO_ERROR;
    u_strToUTF8(out, len + 1, nullptr, utf16, -1, &status);
    if (U_FAILURE(status)) {
        free(out);
        return nullptr;
    }
    return out;
}

}  // extern "C"
