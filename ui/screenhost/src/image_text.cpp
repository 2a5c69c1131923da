// Translated messages drawn with their layout defaults, Pango rectangles, the locale's text
// direction, the smart-invert switch and star-rating strings.
#include <libintl.h>
#include <locale.h>
#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unicode/uloc.h>

#include <string>
#include <vector>

#include <testroot.h>

#include "shaltor.h"
#include "shaltor_log.h"

namespace {

// Counts the conversions of a format; -1 when one is anything but a plain "%s".
int textConversions(const char* format) {
    // "%s of %s, 100%%" counts 2, while "%d" or "%1$s" gives -1.
    int count = 0;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') continue;
        // Skips the second sign as well, so that "%%s" is not taken for a conversion.
        if (p[1] == '%') {
            ++p;
            continue;
        }
        // This also refuses a lone "%" at the end, where p[1] is the terminator.
        if (p[1] != 's') return -1;
        ++count;
        ++p;
    }
    return count;
}

// Fills the translation of id with the text arguments; null when missing (err 2) or refused.
char* formatTranslation(const char* id, int count, const char* const* args, int* err) {
    const char* translation = dcgettext(nullptr, id, LC_MESSAGES);
    // dcgettext returns the id itself when it finds no translation, so a translation spelled
    // exactly like its id also counts as missing.
    if (!translation || strcmp(translation, id) == 0) {
        *err = 2;
        return nullptr;
    }
    int wanted = textConversions(translation);
    // More conversions than arguments would read past the end of args. Fewer are accepted, and the
    // surplus arguments go unused.
    if (wanted < 0 || wanted > count) {
        sh_error("drawDefaults:FORMAT_REFUSED:id=%s:translation takes other arguments", id);
        *err = 22;
        return nullptr;
    }
    std::string out;
    int used = 0;
    // The text is put together by hand in one pass, so a "%" inside an argument is copied as it is
    // and never expanded.
    for (const char* p = translation; *p; ++p) {
        if (*p == '%' && p[1] == '%') {
            out += '%';
            ++p;
        } else if (*p == '%' && p[1] == 's') {
            const char* arg = args[used++];
            out += arg ? arg : "(null)";
            ++p;
        } else {
            out += *p;
        }
    }
    char* copy = strdup(out.c_str());
    *err = copy ? 0 : 12;
    return copy;
}

// The extra arguments of the variadic drawing calls: texts up to the null pointer.
std::vector<const char*> collectArgs(va_list args) {
    std::vector<const char*> out;
    // Reads at most eight texts. A shorter list must end with a null pointer, or va_arg would read
    // arguments that were not passed.
    for (int i = 0; i < 8; ++i) {
        const char* text = va_arg(args, const char*);
        if (!text) break;
        out.push_back(text);
    }
    return out;
}

// Shared body of both variadic calls: looks up the message, fills in its arguments and draws it at
// the screen's dpi. A null result selects the drawing call that reports nothing back.
int drawMessage(cairo_t* cr, int alignment, int placement, const DrawTextDefaults* defaults,
                DrawTextResult* result, const char* id, va_list args) {
    if (!cr) return SH_BAD_ARGS("(cr != NULL)");
    if (!id) return SH_BAD_ARGS("(prefix_fmt != NULL)");
    const char* translation = dcgettext(nullptr, id, LC_MESSAGES);
    // Checked before the arguments are read, so that a missing message is logged here with its id.
    if (strcmp(translation, id) == 0) {
        sh_error("drawDefaults:GET_PARAM:err=%d,id=%s,param=message:%s", 2, id, strerror(2));
        return 2;
    }
    std::vector<const char*> list = collectArgs(args);
    int err = 0;
    char* text = formatTranslation(id, static_cast<int>(list.size()), list.data(), &err);
    if (!text) return err == 12 ? SH_OOM("message") : err;
    int dpi = shaltor_image_screendpi();
    int rc = result ? render_utils_image_gettext_draw_defaults_with_message_and_result(
                          cr, alignment, placement, defaults, dpi, id, text, result)
                    : render_utils_image_gettext_draw_defaults_with_message(
                          cr, alignment, placement, defaults, dpi, id, text);
    free(text);
    return rc;
}

}  // namespace

extern "C" {

// The caller frees the text. Null covers bad arguments, a missing translation, a refused format
// and lack of memory alike, as the error code is not passed on.
char* shaltor_utils_format_translation(const char* id, int count, const char* const* args) {
    if (!id || count < 0 || (count > 0 && !args)) return nullptr;
    int err = 0;
    return formatTranslation(id, count, args, &err);
}

// The arguments after id must be strings, ended by a null pointer when there are fewer than eight.
int shaltor_image_gettext_draw_defaults(cairo_t* cr, int alignment, int placement,
                                        const DrawTextDefaults* defaults, const char* id, ...) {
    va_list args;
    va_start(args, id);
    int rc = drawMessage(cr, alignment, placement, defaults, nullptr, id, args);
    va_end(args);
    return rc;
}

int shaltor_image_gettext_draw_defaults_with_results(cairo_t* cr, int alignment, int placement,
                                                     const DrawTextDefaults* defaults,
                                                     DrawTextResult* result, const char* id, ...) {
    va_list args;
    va_start(args, id);
    int rc = drawMessage(cr, alignment, placement, defaults, result, id, args);
    va_end(args);
    return rc;
}

int shaltor_image_gettext_pango_rect(const char* id, PixelRect* rect) {
    return render_utils_image_gettext_pango_rect(id, rect, shaltor_image_screendpi());
}

int shaltor_image_draw_pango_rect(PangoLayout* layout, cairo_t* cr, const char* text,
                                  const PixelRect* rect, int alignment, int placement) {
    return render_utils_image_draw_pango_rect(layout, cr, text, rect, alignment, placement);
}

int getCurrentLocaleDirection(void) {
    // With a null locale, setlocale only reports the current setting and changes nothing.
    const char* current = setlocale(LC_ALL, nullptr);
    char name[32] = "";
    snprintf(name, sizeof name, "%s", current ? current : "");
    return uloc_isRightToLeft(name) ? 1 : 0;
}

// Only the presence of the file counts; its content is not read.
int needSmartInvert(void) {
    struct stat st;
    return stat(qzDevicePath("/var/local/rendering/smartinvert.conf").c_str(), &st) == 0 ? 1 : 0;
}

char* shaltor_utils_get_star_rating(float rating) {
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(rating >= 0.0f && rating <= 5.0f)) {
        sh_error("Input error : :Invalid rating - %.2f ::", static_cast<double>(rating));
        return nullptr;
    }
    // Works in half stars: 3.7 doubles to 7.4 and rounds to 7, which gives three full stars, a
    // half and one empty. A value midway rounds up, so 3.25 shows as 3.5.
    int n = static_cast<int>(lround(static_cast<double>(rating) * 2.0));
    int full = n / 2;
    std::string stars;
    for (int i = 0; i < 5; ++i) {
        if (i < full)
            stars += "\xE2\x98\x85";  // U+2605
        else if (i == full && n % 2)
            stars += "\xEF\xA1\x86";  // U+F846, the half star
        else
            stars += "\xE2\x98\x86";  // U+2606
    }
    char* out = strdup(stars.c_str());
    if (!out) return SH_OOM("star_string"), nullptr;
    sh_debug("GET_STAR_RATING : :%s::", out);
    // The caller frees the string.
    return out;
}

}  // extern "C"
