// Composing the screensaver: blank screens, the rotation of default images, and book covers on
// their templates with the impression and error metrics they report.
#include <cjson/cJSON.h>
#include <errno.h>
#include <fcntl.h>
#include <glib.h>
#include <libintl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits.h>

#include <memory>
#include <string>
#include <string_view>

#include <drawutil.h>
#include <durable_file.h>
#include <metricrec.h>
#include <sipc.h>
#include <testroot.h>

#include "screensaver_internal.h"

namespace {

// Composes what the screensaver shows and paints it on ss_cr. module_screensaver_prerender is the
// entry: it asks the bus for the profile role if that is unknown and for the book information,
// then draws a blank page, a default picture or a cover. module_screensaver_renderBookCover works
// on a background surface off the screen and, if an image or text template fails there, can
// discard it for the error template. Default pictures rotate through a name kept in last_ss
// between runs. Failures on the cover path are logged, and many are also sent as metrics.
const char kRenderService[] = "com.vexo33.screensaver";
const char kStateDir[] = "/var/local/shaltor/screensaver";
const char kLastSs[] = "/var/local/shaltor/screensaver/last_ss";
const char kCustomDir[] = "/var/local/custom_screensavers";
// Book covers named by the curated-content service must lie below one of these folders.
const char* const kCoverRoots[] = {"/mnt/us", "/var/local"};
// 32 MiB, that is 33554432 bytes; a file of exactly this size still passes.
constexpr off_t kCoverMaxBytes = 32L << 20;

using Text = std::unique_ptr<char, decltype(&free)>;

// Takes over a malloc'ed string and frees it at the end of the scope; null is allowed.
Text own(char* p) {
    return Text(p, free);
}

// Even with logErrors a missing file stays quiet, because running past the last picture of the
// rotation is normal. Other stat errors, a null path and anything but a regular file are logged.
bool regularFile(const char* path, bool logErrors) {
    if (!path) {
        if (logErrors)
            sh_error("%s:DOES_NOT_EXIST:object=%s:", "renderDefaultScreenSaver", "bg_path");
        return false;
    }
    struct stat st;
    if (stat(qzDevicePath(path).c_str(), &st) != 0) {
        if (logErrors && errno != ENOENT)
            sh_error("screensaver:STAT_FAILED:err=%d,path=%s:%s", errno, path, strerror(errno));
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        if (logErrors)
            sh_error("screensaver:FILE_IS_NOT_REGULAR:path=%s,mode=%d:", path,
                     static_cast<int>(st.st_mode));
        return false;
    }
    return true;
}

// Gives ss00 unless four bytes starting with ss can be read, which covers a first run without the
// file and a short content such as ss7. The digits are checked later, in nextName. The fifth byte
// of buf stays zero, so the text is terminated.
std::string readLastName() {
    char buf[5] = "";
    int fd = open(qzDevicePath(kLastSs).c_str(), O_RDONLY | O_CLOEXEC);
    ssize_t n = fd >= 0 ? read(fd, buf, 4) : -1;
    if (fd >= 0) close(fd);
    if (n != 4 || strncmp(buf, "ss", 2) != 0) return "ss00";
    return std::string(buf, 4);
}

// "ss" and two digits, the last one up by one with a carry; 99 wraps to 00.
std::string nextName(const std::string& name) {
    // For ss09, ones rises to 10, is set to 0 and lifts tens to 1, giving ss10. Non-digits, as in
    // ssab, restart the rotation at ss01. The name must have at least four characters, which holds
    // for what readLastName returns.
    int tens = name[2] - '0', ones = name[3] - '0';
    if (tens < 0 || tens > 9 || ones < 0 || ones > 9) return "ss01";
    if (++ones > 9) {
        ones = 0;
        tens = (tens + 1) % 10;
    }
    return std::string("ss") + static_cast<char>('0' + tens) + static_cast<char>('0' + ones);
}

// Replaced whole and synced: the next screensaver reads the name before or this one.
void storeLastName(const std::string& name) {
    qzReplaceFile(qzDevicePath(kLastSs), std::string_view(name).substr(0, 4), 0600);
}

// Paints a surface on the context, centred on the screen.
void paintCentred(cairo_t* cr, cairo_surface_t* image) {
    // For a width of 1072 and an image of 800, x is (1072 - 800) / 2 = 136; a larger image gets a
    // negative offset and loses both edges. The image stays the source of cr after painting. Later
    // bare cairo_paint calls on ss_cr rely on this, and the caller can still drop its own
    // reference.
    int x = (shaltor_image_screenwidth() - cairo_image_surface_get_width(image)) / 2;
    int y = (shaltor_image_screenheight() - cairo_image_surface_get_height(image)) / 2;
    cairo_set_source_surface(cr, image, x, y);
    cairo_paint(cr);
}

cairo_surface_t* loadImage(const char* path) {
    return shaltor_image_load_gray(qzDevicePath(path).c_str());
}

// The background asset of the "screensaver" stem, loaded; null after a logged failure.
cairo_surface_t* loadBackground(const char* name, cairo_status_t* status) {
    Text path = own(shaltor_image_get_asset_name("screensaver", name, "bg"));
    cairo_surface_t* s = loadImage(path.get());
    *status = cairo_surface_status(s);
    if (*status == CAIRO_STATUS_SUCCESS) return s;
    sh_error("screensaver:%s:CAIRO_SURFACE_CREATE_FAILED for background image:image=%s",
             "renderBookCover", name);
    module_screensaver_emit_error_metric(*status, "CAIRO_SURFACE_CREATE_FAILED");
    // A surface in an error state is released here too, so the caller gets a usable surface or
    // null.
    cairo_surface_destroy(s);
    return nullptr;
}

// The result is heap memory for the caller to free, which is why the untranslated fallback copies
// the gettext string: that one belongs to the catalogue. A null title is formatted as an empty
// one.
char* translatedWithTitle(const char* id, const char* title) {
    const char* args[1] = {title ? title : ""};
    char* text = shaltor_utils_format_translation(id, 1, args);
    return text ? text : strdup(gettext(id));
}

// A cover path from the bus: absolute, below a cover root once links are resolved, a regular
// file of sensible size.
bool coverPathAllowed(const char* path) {
    if (!path || path[0] != '/') return false;
    char resolved[PATH_MAX];
    // Links and dot-dot parts are resolved first, so the prefix test sees the real location. A
    // file that does not exist fails here as well.
    if (!realpath(qzDevicePath(path).c_str(), resolved)) return false;
    bool inside = false;
    for (const char* root : kCoverRoots) {
        char real[PATH_MAX];
        std::string device = qzDevicePath(root);
        // A root that cannot be resolved on this device is passed over, and the other one can
        // still match.
        if (!realpath(device.c_str(), real)) continue;
        size_t n = strlen(real);
        // If the root resolves to /mnt/us, n is 7: /mnt/us/a.png has a slash at index 7 and
        // passes, while /mnt/usb/a.png has a b there and does not.
        if (strncmp(resolved, real, n) == 0 && resolved[n] == '/') inside = true;
    }
    struct stat st;
    return inside && stat(resolved, &st) == 0 && S_ISREG(st.st_mode) &&
           st.st_size <= kCoverMaxBytes;
}

// Draws the cover picture on bg. A non-zero result makes module_screensaver_renderBookCover drop
// bg and turn to the error template.
int renderImageTemplate(screensaver_book_info* book, screensaver_ctx* ctx, cairo_t* bg) {
    int w = shaltor_image_screenwidth(), h = shaltor_image_screenheight();
    // A null path can arrive here, because the JSON reader accepts an image template that has just
    // a title; it is refused like a path outside the roots. The size test also keeps the offsets
    // below from going negative.
    if (!coverPathAllowed(book->imagePath) || book->imageMaxWidth > w || book->imageMaxHeight > h) {
        sh_error("screensaver:COVER_REFUSED:image=%s:outside the cover folders or too large",
                 book->imagePath ? book->imagePath : "");
        module_screensaver_emit_error_metric(22, "BOOK_COVER_IMAGE_RENDER_FAILED");
        return 22;
    }
    ShaltorDither dither{1, 1, 4};
    // Centres the box: on a screen 1072 wide, an imageMaxWidth of 600 starts at (1072 - 600) / 2 =
    // 236.
    int err = shaltor_image_renderer(
        bg, book->imagePath, (w - book->imageMaxWidth) / 2, (h - book->imageMaxHeight) / 2,
        book->imageMaxWidth, book->imageMaxHeight, 0, needSmartInvert() ? 1 : 0, nullptr, &dither);
    if (err) {
        sh_warn(
            "screensaver:renderBookCover:Render book cover failed, falling back to error "
            "template in book covers:");
        module_screensaver_emit_error_metric(err, "BOOK_COVER_IMAGE_RENDER_FAILED");
        return err;
    }
    sh_info("screensaver:BookCover was rendered successfully for template %d::", TEMPLATE_IMAGE);
    Text label = own(translatedWithTitle("screensaver.asr.bookcover.message", book->bookTitle));
    // The widget and the impression come after the drawing, so a refused or failed image reports
    // neither.
    module_screensaver_add_widget(ctx, "screensaver.bookcover.image", book->bookTitle, label.get());
    module_screensaver_bookcover_impression(TEMPLATE_IMAGE);
    return 0;
}

// A number of the catalogue in points, as pixels; false after the logged failure.
bool boxNumber(const char* id, const char* failLine, const char* metric, int* out) {
    float value = 0;
    int err = render_utils_gettext_value(id, &value, 1);
    if (err) {
        sh_error("screensaver:%s:err=%d:%s", failLine, err, strerror(err));
        module_screensaver_emit_error_metric(err, metric);
        return false;
    }
    *out = shaltor_screen_convert_pixel_from_point(value);
    return true;
}

// Draws the title (three tries, smaller each time) and the author on a layer; the layer is
// painted onto the background only when both succeeded.
void drawTitleLayer(screensaver_book_info* book, cairo_t* bg, bool invert) {
    int w = shaltor_image_screenwidth(), h = shaltor_image_screenheight();
    // 1.0 is white ink and 0.0 is black, the choice under smart invert.
    double ink = invert ? 0.0 : 1.0;
    // The context holds its own reference to the surface, so after the local one is dropped,
    // cairo_destroy on the layer frees both. Each try needs a new layer, since the pixels of the
    // earlier one would otherwise show through.
    auto freshLayer = [&]() {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(s);
        cairo_surface_destroy(s);
        cairo_set_source_rgb(cr, ink, ink, ink);
        return cr;
    };
    cairo_t* layer = freshLayer();
    // A null title is no error: the step is skipped, as it is for a null author below.
    if (book->bookTitle) {
        DrawTextResult res{};
        int err = shaltor_image_gettext_draw_defaults_with_results(
            layer, 1, 2, nullptr, &res, "qv.screensaver.bookcover.title.large", book->bookTitle,
            nullptr);
        // An ellipsized result means that the large title did not fit, so the same text is tried
        // with the smaller style.
        if (!err && res.ellipsized) {
            cairo_destroy(layer);
            layer = freshLayer();
            err = shaltor_image_gettext_draw_defaults_with_results(layer, 1, 0, nullptr, &res,
                                                                   "qv.screensaver.bookcover.title",
                                                                   book->bookTitle, nullptr);
            // Exactly three lines lead to the last try, which passes 1 instead of 0 as the third
            // argument. Its layout is kept without another check.
            if (!err && res.lineCount == 3) {
                cairo_destroy(layer);
                layer = freshLayer();
                err = shaltor_image_gettext_draw_defaults(layer, 1, 1, nullptr,
                                                          "qv.screensaver.bookcover.title",
                                                          book->bookTitle, nullptr);
            }
        }
        // Catches the error of whichever try ran last. The layer is dropped, so bg keeps just what
        // was drawn on it before.
        if (err) {
            sh_error("screensaver:Text Book covers title draw failed:err=%d,string=%s:%s", err,
                     "info text", strerror(err));
            module_screensaver_emit_error_metric(err, "Text Book covers failed in drawing title");
            cairo_destroy(layer);
            return;
        }
    }
    if (book->bookAuthor) {
        int err = shaltor_image_gettext_draw_defaults(
            layer, 1, 2, nullptr, "qv.screensaver.bookcover.author", book->bookAuthor, nullptr);
        if (err) {
            sh_error("screensaver:Text Book covers author draw failed:err=%d,string=%s:%s", err,
                     "info text", strerror(err));
            module_screensaver_emit_error_metric(err, "Text Book covers failed in drawing author");
            cairo_destroy(layer);
            return;
        }
    }
    // bg takes its own reference to the layer's surface, so the layer can be destroyed right after
    // painting.
    cairo_set_source_surface(bg, cairo_get_target(layer), 0, 0);
    cairo_paint(bg);
    cairo_destroy(layer);
}

int renderTextTemplate(screensaver_book_info* book, screensaver_ctx* ctx, cairo_t* bg) {
    int xInset, yInset, border;
    if (!boxNumber("qv.screensaver.bookcover.box.height", "GET_TEXT_BOOK_BOX_HEIGHT_FAILED",
                   "Text Book covers failed in getting height of the box", &xInset) ||
        !boxNumber("qv.screensaver.bookcover.box.width", "GET_TEXT_BOOK_BOX_WIDTH_FAILED",
                   "Text Book covers failed in getting width of the box", &yInset) ||
        !boxNumber("qv.screensaver.bookcover.box.border.width",
                   "GET_TEXT_BOOK_BOX_BORDER_WIDTH_FAILED",
                   "Text Book covers failed in getting border width of the box", &border)) {
        // boxNumber has already logged the particular number and sent its metric, and the chain
        // stops at the first failure. The metric here comes on top and names the template as a
        // whole.
        sh_warn(
            "screensaver:renderBookCover:Render text based book cover failed, falling back to "
            "error template in book covers:");
        module_screensaver_emit_error_metric(22, "BOOK_COVER_TEXT_RENDER_FAILED");
        return 22;
    }
    int w = shaltor_image_screenwidth(), h = shaltor_image_screenheight();
    bool invert = needSmartInvert();
    // The inset is taken off twice, once for each side: with w at 1072 and xInset at 100, the box
    // is 1072 - 200 = 872 wide.
    draw_border(bg, xInset, yInset, w - 2 * xInset, h - 2 * yInset, border, invert ? 1 : 0);
    drawTitleLayer(book, bg, invert);
    sh_info("screensaver:BookCover was rendered successfully for template %d::", TEMPLATE_TEXT);
    Text label = own(translatedWithTitle("qv.screensaver.asr.bookcover.message", book->bookTitle));
    module_screensaver_add_widget(ctx, "qv.screensaver.bookcover.text", book->bookTitle,
                                  label.get());
    module_screensaver_bookcover_impression(TEMPLATE_TEXT);
    return 0;
}

// Draws a band with a message along the bottom of bg, for the unavailable and the error template.
// Unlike the image and text templates, it sends no impression.
int renderFallbackTemplate(int templateId, screensaver_ctx* ctx, cairo_t* bg) {
    const char* message =
        gettext(templateId == TEMPLATE_UNAVAILABLE ? "qv.bookcover.default.cover.unavailable"
                                                   : "qv.bookcover.default.cover.error");
    float band = 0;
    int err = render_utils_gettext_value("qv.bookcover.fallback.height", &band, 0);
    if (err) {
        sh_error("screensaver:GET_X_INSET_FAILED:err=%d:%s", err, strerror(err));
        module_screensaver_emit_error_metric(err, "Book covers failed in getting X inset");
        return err;
    }
    int bandHeight;
    // Copies the bytes of band without converting the value, so the code counts on the call above,
    // made with 0 as its last argument, having stored an int there. boxNumber passes 1 and uses
    // the result as a float.
    memcpy(&bandHeight, &band, sizeof bandHeight);
    bool invert = needSmartInvert();
    int w = shaltor_image_screenwidth(), h = shaltor_image_screenheight();
    // The band is black with white text, since 1.0 - 0.0 is 1.0; smart invert swaps the two.
    double fill = invert ? 1.0 : 0.0;
    cairo_set_source_rgb(bg, fill, fill, fill);
    // With h at 1448 and a band of 200, the rectangle starts at 1248 and reaches the bottom edge.
    cairo_rectangle(bg, 0, h - bandHeight, w, bandHeight);
    cairo_fill(bg);
    cairo_set_source_rgb(bg, 1.0 - fill, 1.0 - fill, 1.0 - fill);
    DrawTextResult res{};
    err = shaltor_image_gettext_draw_defaults_with_results(
        bg, 1, 0, nullptr, &res, "qv.bookcover.fallback.txt", message, nullptr);
    if (err) {
        sh_error("screensaver:Error in rendering error templates for book cover:err=%d:%s", err,
                 strerror(err));
        module_screensaver_emit_error_metric(err, "DEFAULT_TEMPLATE_RENDER_FAILED");
        return err;
    }
    // Added only after the text was drawn; the message serves as both value and label.
    module_screensaver_add_widget(ctx, "screensaver.bookcover.text", message, message);
    sh_info("screensaver:BookCover %d Template was shown::", templateId);
    return 0;
}

}  // namespace

// The comparison is exact, including case. Null and unknown texts give 2, on which prerender asks
// the bus for the role.
int module_screensaver_role_of(const char* text) {
    if (text && strcmp(text, "ADULT") == 0) return 0;
    if (text && strcmp(text, "CHILD") == 0) return 1;
    return 2;
}

void module_screensaver_emit_error_metric(int code, const char* text) {
    // The table is created with g_free for keys and values, so destroying it at the end also frees
    // the entries.
    GHashTable* payload = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
    std::string number = std::to_string(code);
    add_string_to_fm_payload(payload, "ad_id", "BookCover");
    add_string_to_fm_payload(payload, "bvt_status", "NON-BVT");
    add_string_to_fm_payload(payload, "error_code", number.c_str());
    add_string_to_fm_payload(payload, "error_metadata", text ? text : "");
    emit_fast_metric("ereader_screensaver_error_metric", 0, payload);
    g_hash_table_destroy(payload);
}

// Reports a shown cover by setting a string property of the curator service. Failures are just
// logged, since the cover is already drawn.
void module_screensaver_bookcover_impression(int templateId) {
    cJSON* o = cJSON_CreateObject();
    cJSON_AddNumberToObject(o, "bookCoverType", templateId);
    cJSON_AddNumberToObject(o, "page", 0);
    cJSON_AddNumberToObject(o, "slot", 0);
    cJSON_AddStringToObject(o, "displayReason", "");
    Text json = own(cJSON_PrintUnformatted(o));
    // The printed text is a separate allocation, so the tree can go before the text is used, and
    // is also freed when printing failed.
    cJSON_Delete(o);
    if (!json) {
        sh_warn("screensaver:IMPRESSION_WARN::Metrics JSON is null");
        return;
    }
    SipcHandleStruct* handle = SipcOpen(kRenderService);
    if (!handle) {
        sh_error(
            "screensaver:Emitting bookcover_impression event failed:reason="
            "couldNotOpenSipcHandle:");
        return;
    }
    SipcStatus sts = SipcSetStringProperty(handle, "com.vexo33.pruvetcurator",
                                           "bookCoverImpression", json.get());
    if (sts != 0)
        sh_error("screensaver:SIPC_SET_STRING_FAILED:status=%d,source=%s,prop=%s:%s",
                 static_cast<int>(sts), "com.vexo33.pruvetcurator", "bookCoverImpression",
                 SipcGetErrorString(sts));
    SipcClose(handle);
}

// Accepts null, so callers can pass an unset bookMeta or a failed parse result unchecked.
void module_screensaver_free_book_info(screensaver_book_info* book) {
    if (!book) return;
    free(book->imagePath);
    free(book->bookTitle);
    free(book->bookAuthor);
    free(book);
}

// Returns a record that the caller must free, or null when the text is not a JSON object or an
// image template lacks what it needs. On null, prerender shows a default picture instead.
screensaver_book_info* module_screensaver_unWrapBookCoverJson(const char* text) {
    cJSON* root = text ? cJSON_Parse(text) : nullptr;
    if (!cJSON_IsObject(root)) {
        // Valid JSON that is no object, such as [1], still has to be freed; cJSON_Delete also
        // accepts null.
        cJSON_Delete(root);
        return nullptr;
    }
    auto str = [&](const char* key) -> char* {
        const cJSON* v = cJSON_GetObjectItemCaseSensitive(root, key);
        // Copied, because valuestring is freed together with root.
        return cJSON_IsString(v) && v->valuestring ? strdup(v->valuestring) : nullptr;
    };
    auto positive = [&](const char* key, int fallback) {
        const cJSON* v = cJSON_GetObjectItemCaseSensitive(root, key);
        // The range is checked before the cast, since converting a double that does not fit an int
        // is undefined. 600.9 becomes 600, while -5, 2000000 or a string give the fallback.
        if (!cJSON_IsNumber(v) || v->valuedouble <= 0 || v->valuedouble > 1e6) return fallback;
        return static_cast<int>(v->valuedouble);
    };
    auto* book = static_cast<screensaver_book_info*>(calloc(1, sizeof(screensaver_book_info)));
    book->imagePath = str("imagePath");
    book->bookTitle = str("bookTitle");
    book->bookAuthor = str("bookAuthor");
    // An empty author is treated as a missing one, so drawTitleLayer skips that text.
    if (book->bookAuthor && !*book->bookAuthor) {
        free(book->bookAuthor);
        book->bookAuthor = nullptr;
    }
    book->imageMaxWidth = positive("imageMaxWidth", 0);
    book->imageMaxHeight = positive("imageMaxHeight", 0);
    // A missing id, or one that is not positive, selects the error template.
    book->bookCoverTemplate = positive("bookCoverTemplate", TEMPLATE_ERROR);
    cJSON_Delete(root);
    // Other templates pass unchecked. Here a title alone is enough at this point, but an image
    // path needs both sizes above zero.
    if (book->bookCoverTemplate == TEMPLATE_IMAGE) {
        if (!book->imagePath && !book->bookTitle) {
            sh_error("screensaver:Both book cover and title were not present::");
            module_screensaver_free_book_info(book);
            return nullptr;
        }
        if (book->imagePath && (!book->imageMaxWidth || !book->imageMaxHeight)) {
            sh_error("screensaver:Image panel width and height should be greater than 0::");
            module_screensaver_free_book_info(book);
            return nullptr;
        }
    }
    return book;
}

// Shows the stored name and stores its successor, so last_ss names the picture for the next time.
// With pictures ss00 to ss12, a stored ss13 is not found, so ss00 is shown and ss01 stored.
int module_screensaver_renderDefaultScreenSaver(screensaver_ctx* ctx) {
    if (!ctx) return SH_BAD_ARGS("(ctx != NULL)");
    std::string dir = qzDevicePath(kStateDir);
    // An existing folder counts as success. After a failure the picture is still shown.
    if (g_mkdir_with_parents(dir.c_str(), 0700) != 0)
        sh_error("screensaver:MKDIR_WITH_PARENTS_FAILED:err=%d,path=%s,mode=%d:%s", errno,
                 kStateDir, 0700, strerror(errno));
    std::string name = readLastName();
    // A regular ss00 file in the custom folder switches the whole rotation to that folder; the two
    // sets are not mixed.
    Text user00 = own(shaltor_image_get_asset_name_dynamic(kCustomDir, "ss00", "bg"));
    bool userImages = regularFile(user00.get(), false);
    // Applies to the built-in pictures; the custom set uses bg for a child profile as well.
    const char* type = ctx->profile_role == 1 ? "bg_kids" : "bg";
    auto imageOf = [&](const std::string& n) {
        return own(userImages ? shaltor_image_get_asset_name_dynamic(kCustomDir, n.c_str(), "bg")
                              : shaltor_image_get_asset_name("screensaver", n.c_str(), type));
    };
    if (!regularFile(imageOf(name).get(), true)) name = "ss00";
    // Stored before loading, so a picture that exists but cannot be decoded is passed over the
    // next time instead of blocking the rotation.
    storeLastName(nextName(name));
    Text path = imageOf(name);
    cairo_surface_t* image = loadImage(path.get());
    cairo_status_t st = cairo_surface_status(image);
    if (st != CAIRO_STATUS_SUCCESS) {
        sh_error("%s:CAIRO_FAILED:sts=%d:%s", __func__, st, cairo_status_to_string(st));
        sh_error("%s:CAIRO_SURFACE_CREATE_FAILED:image=%s:", __func__, path ? path.get() : "");
        cairo_surface_destroy(image);
        return 77;
    }
    paintCentred(ctx->ss_cr, image);
    cairo_surface_destroy(image);
    return 0;
}

// Tries the wanted template, then if needed the error template, and paints the surface that is
// left. The result belongs to the last attempt, so a well drawn error cover returns 0 although the
// wanted one failed.
int module_screensaver_renderBookCover(screensaver_book_info* book, screensaver_ctx* ctx) {
    if (!book) return SH_BAD_ARGS("(bookMeta != NULL)");
    if (!ctx) return SH_BAD_ARGS("(ctx != NULL)");
    int templateId = book->bookCoverTemplate;
    if (templateId == 0) {
        sh_error("screensaver:%s:Template Id must be present to render the book covers:", __func__);
        return 61;
    }
    cairo_status_t status = CAIRO_STATUS_SUCCESS;
    cairo_surface_t* bgSurface = nullptr;
    int err = 0;
    if (templateId == TEMPLATE_IMAGE || templateId == TEMPLATE_TEXT) {
        bgSurface = loadBackground("qvblackbackground", &status);
        // Without its background the image template ends here with nothing painted, and repaint
        // answers the 2 with a default picture. The text template goes on to the error template
        // instead.
        if (!bgSurface && templateId == TEMPLATE_IMAGE) return 2;
        if (bgSurface) {
            cairo_t* bg = cairo_create(bgSurface);
            err = templateId == TEMPLATE_IMAGE ? renderImageTemplate(book, ctx, bg)
                                               : renderTextTemplate(book, ctx, bg);
            cairo_destroy(bg);
        } else {
            err = 2;
        }
        if (err) {
            // Drops the partly drawn background; the error template loads its own picture.
            if (bgSurface) cairo_surface_destroy(bgSurface);
            bgSurface = nullptr;
            templateId = TEMPLATE_ERROR;
        }
    }
    if (templateId == TEMPLATE_UNAVAILABLE || templateId == TEMPLATE_ERROR) {
        // Takes fixed pictures from the built-in set, whatever the profile role or the custom
        // folder, and leaves the rotation in last_ss alone.
        Text path = own(shaltor_image_get_asset_name(
            "screensaver", templateId == TEMPLATE_UNAVAILABLE ? "ss10" : "ss00", "bg"));
        bgSurface = loadImage(path.get());
        // 2 marks a picture that could not be loaded. Below, it gets just the warning, while other
        // errors also send a metric.
        err = cairo_surface_status(bgSurface) == CAIRO_STATUS_SUCCESS ? 0 : 2;
        if (!err) {
            cairo_t* bg = cairo_create(bgSurface);
            err = renderFallbackTemplate(templateId, ctx, bg);
            cairo_destroy(bg);
        }
        if (err) {
            sh_warn("screensaver:Render book cover template %d failed::", templateId);
            if (err != 2) {
                sh_error("screensaver:IMAGE_RENDER_FAILED:err=%d,string=%s:%s", err, "info text",
                         strerror(err));
                module_screensaver_emit_error_metric(err, "COVER_IMAGE_RENDER_FAILED");
            }
        }
    }
    // A fallback whose message failed still has a usable surface, so its picture is painted even
    // though err is returned.
    if (bgSurface && cairo_surface_status(bgSurface) == CAIRO_STATUS_SUCCESS)
        paintCentred(ctx->ss_cr, bgSurface);
    if (bgSurface) cairo_surface_destroy(bgSurface);
    return err;
}

// Returns 0 on failure too. If the role cannot be read, profile_role keeps its value, so a role
// still at 2 is asked for again at the next screensaver prerender.
int module_screensaver_fetch_profile_role(screensaver_ctx* ctx) {
    SipcHandleStruct* handle = SipcOpen(kRenderService);
    if (!handle) {
        sh_warn("screensaver:SIPC_OPEN_FAILED:sipcSts=%d,service=%s:%s", 0, kRenderService, "open");
        return 0;
    }
    char* role = nullptr;
    SipcStatus sts =
        SipcGetStringProperty(handle, "com.vexo33.household", "activeProfileRole", &role);
    if (sts != 0)
        sh_warn("screensaver:SIPC_GET_PROP_FAILED:sipcSts=%d,service=%s:%s", static_cast<int>(sts),
                "com.vexo33.household", SipcGetErrorString(sts));
    else
        ctx->profile_role = module_screensaver_role_of(role);
    SipcFreeString(role);
    SipcClose(handle);
    return 0;
}

// Fills ss_cr for the given type and leaves bringing up and flushing the window to
// module_screensaver_map_generic.
int module_screensaver_prerender(ShaltorModule* module, screensaver_ctx* ctx, int type) {
    if (!module) return SH_BAD_ARGS("(module != NULL)");
    if (!ctx) return SH_BAD_ARGS("(ctx != NULL)");
    // Comes before the drawing, because the cover templates add widgets of their own.
    module_screensaver_keep_first_widget(ctx);
    ctx->screen_type = type;
    if (type == SCREENSAVER_TYPE_BLANK) {
        // White stays the source of ss_cr, so an Expose repaint paints the blank page again.
        cairo_set_source_rgb(ctx->ss_cr, 1, 1, 1);
        cairo_paint(ctx->ss_cr);
        return 0;
    }
    if (type == SCREENSAVER_TYPE_NONE) {
        sh_error("screensaver:INVALID_SCREEN_SELECTED:type=%d:screen type is not valid", type);
        return 22;
    }
    if (type != SCREENSAVER_TYPE_SCREENSAVER) return 0;
    // Roles 0 and 1 are kept until a profile switch event, so the bus is asked just while the role
    // is unknown.
    if (ctx->profile_role == 2) module_screensaver_fetch_profile_role(ctx);
    screensaver_book_info* book = nullptr;
    if (SipcHandleStruct* handle = SipcOpen(kRenderService)) {
        char* text = nullptr;
        SipcStatus sts =
            SipcGetStringProperty(handle, "com.vexo33.pruvetcurator", "bookInfo", &text);
        if (sts != 0)
            sh_error("screensaver:SIPC_PROP_GET_FAILED:status=%d,source=%s,prop=%s:%s",
                     static_cast<int>(sts), "com.vexo33.pruvetcurator", "bookInfo",
                     SipcGetErrorString(sts));
        else
            book = module_screensaver_unWrapBookCoverJson(text);
        // The record holds copies, so the string from the bus can be freed here.
        SipcFreeString(text);
        SipcClose(handle);
    } else {
        sh_error(
            "screensaver:Sending last_Read_book_info event failed:reason="
            "couldNotOpenSipcHandle:");
    }
    // Covers a closed bus, a failed property read and rejected JSON alike.
    if (!book) {
        module_screensaver_renderDefaultScreenSaver(ctx);
        return 0;
    }
    // An image cover takes two steps: a white page now, and the cover from
    // module_screensaver_repaint once an Expose arrives. Under smart invert, and for the other
    // templates, the cover is drawn at once further down.
    if (book->bookCoverTemplate == TEMPLATE_IMAGE && !needSmartInvert()) {
        cairo_surface_t* white = nullptr;
        cairo_t* cr = nullptr;
        if (create_full_screen_surface(&white, &cr, 1) != 0) {
            sh_error(
                "screensaver:screensaver:prerender:FULL SCREEN CAIRO_SURFACE_CREATION_FAILED "
                "IN PRERENDER");
            module_screensaver_emit_error_metric(
                1, "FULL SCREEN CAIRO_SURFACE_CREATION_FAILED IN PRERENDER");
            // The context has not taken the record over yet, so it must be freed here.
            module_screensaver_free_book_info(book);
            module_screensaver_renderDefaultScreenSaver(ctx);
            return 1;
        }
        cairo_set_source_surface(ctx->ss_cr, white, 0, 0);
        cairo_paint(ctx->ss_cr);
        // ss_cr keeps a reference to the white surface as its source, so both local handles can
        // go.
        cairo_destroy(cr);
        cairo_surface_destroy(white);
        ctx->bookcover_pending = 1;
        // The record passes to the context here: the previous one is freed first, and book must
        // not be freed on this path because repaint still needs it.
        module_screensaver_free_book_info(ctx->bookMeta);
        ctx->bookMeta = book;
        return 0;
    }
    // Drawn straight away, so the record is freed here and does not go into bookMeta.
    module_screensaver_renderBookCover(book, ctx);
    module_screensaver_free_book_info(book);
    return 0;
}
