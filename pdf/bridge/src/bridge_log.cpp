// The bridge's levelled log: console lines with colours or syslog lines, stamped with the host's
// timer; and the syslog error lines that the log mask lets through.
#include <syslog.h>

#include <cstdio>
#include <cstdlib>

#include "bridge_internal.h"

// With the mask at 0 syslogError writes nothing; the FoxitCachedRender constructor sets it to -1,
// which turns on every bit for the whole process.
int32_t g_pdf_log_mask = 0;

namespace {

struct LevelStyle {
    const char* colour;
    int priority;
    const char* line;
};

// Indexed by the clamped level, so the order of the rows is the meaning of levels 0 to 4. Every
// line format takes tag, seconds and text in that order.
constexpr LevelStyle kLevelStyles[] = {
    {"\033[41m", 5, "I pdfreader:%s:[%f]: ***** %s *****\n:"},
    {"\033[31m", 3, "E pdfreader:%s:[%f]: %s\n:"},
    {"\033[33m", 4, "W pdfreader:%s:[%f]: %s\n:"},
    {"\033[32m", 5, "I pdfreader:%s:[%f]: %s\n:"},
    {"", 7, "D pdfreader:%s:[%f]: %s\n:"},
};

MSG_T g_logLevel = 3;
int g_logToSyslog = 0;

MSG_T clampLevel(MSG_T level) {
    return level < 0 ? 0 : level > 4 ? 4 : level;
}

}  // namespace

namespace pdfbridge {

double elapsedSeconds() {
    return timer != nullptr ? g_timer_elapsed(timer, nullptr) : 0.0;
}

void syslogError(const char* function, const char* format, ...) {
    if ((g_pdf_log_mask & kSyslogErrorBit) == 0) return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    syslog(3, "E pdf:%s:%s\n: ", function, text);
}

}  // namespace pdfbridge

void pdfreader_message_v(MSG_T level, const char* tag, const char* format, va_list args) {
    // Lower numbers are more urgent: with the default level of 3, a message of level 4 ends at the
    // next test before any formatting is done.
    level = clampLevel(level);
    if (level > g_logLevel) return;
    char* text = nullptr;
    // On failure the content of text is undefined, so it is neither printed nor freed.
    if (vasprintf(&text, format, args) < 0) return;
    const LevelStyle& style = kLevelStyles[level];
    const double seconds = pdfbridge::elapsedSeconds();
    // Level 1 reaches syslog even while the log is switched to the console.
    if (level == 1) syslog(3, style.line, tag, seconds, text);
    if (g_logToSyslog == 0) {
        if (timer == nullptr) {
            std::printf("%s: %s%s\033[0m\n", tag, style.colour, text);
        } else {
            std::printf("[%f]%s: %s%s\033[0m\n", seconds, tag, style.colour, text);
        }
    } else {
        syslog(style.priority, style.line, tag, seconds, text);
    }
    std::free(text);
}

void pdfreader_message(MSG_T level, const char* tag, const char* format, ...) {
    va_list args;
    va_start(args, format);
    pdfreader_message_v(level, tag, format, args);
    va_end(args);
}

void pdfreader_message_set_level(MSG_T level) {
    // Clamping here keeps g_logLevel within the range that incoming levels are clamped to.
    g_logLevel = clampLevel(level);
}

void pdfreader_message_2_log(int on) {
    g_logToSyslog = on;
}
