// The shutdown module's screens: each paints its background picture with its translated text,
// centred on the given context; the repair screen adds the repair code, version and serial.
#include <errno.h>
#include <fcntl.h>
#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include <deviceutil.h>
#include <modcommon.h>
#include <shaltor_log.h>
#include <testroot.h>

#include "shutdown_internal.h"

namespace {

// Paints the shutdown module's screens onto a caller's cairo context through one shared routine.
// The tables at the end pair screen names with small wrappers, which hand paintScreen a log name,
// an asset name and a text flag. It loads the background, draws texts on a separate layer, merges
// that layer into the background and centres the result. The repair screen also reads the halt
// reason file while painting and deletes it afterwards, so a second paint shows code 0 unless the
// file has been written again.
const char kHaltReason[] = "/var/local/halt_reason";
const char kUsid[] = "/proc/usid";

// The screen's background, loaded; a 0 x 0 picture stands for one that failed.
cairo_surface_t* loadBackground(const char* routine, const char* screen) {
    char* path = shaltor_image_get_asset_name("shutdown", screen, "bg");
    cairo_surface_t* s = shaltor_image_load_gray(qzDevicePath(path ? path : "").c_str());
    // A failed load still yields a surface object, so the status decides; the failed object is
    // released and paintScreen gets null to test.
    cairo_status_t st = cairo_surface_status(s);
    if (st != CAIRO_STATUS_SUCCESS) {
        sh_error("%s:CAIRO_FAILED:sts=%d:%s", routine, st, cairo_status_to_string(st));
        sh_error("%s:CAIRO_SURFACE_CREATE_FAILED:image=%s:", routine, path ? path : "");
        cairo_surface_destroy(s);
        s = nullptr;
    } else {
        SHALTOR_LOG(0x100u, LOG_DEBUG, "D", "def:Image %s is %dx%d pixels (%s:%s:%d)", path,
                    cairo_image_surface_get_width(s), cairo_image_surface_get_height(s), routine,
                    __FILE__, __LINE__);
    }
    free(path);
    return s;
}

// Reads the repair code as one decimal number. Reason 2 means the file did not open, 3 that it
// holds no number; both give 0, so the screen can still be drawn.
int repairCode() {
    FILE* f = fopen(qzDevicePath(kHaltReason).c_str(), "r");
    int code = 0, reason = 0;
    if (!f)
        reason = 2;
    else if (fscanf(f, "%d", &code) != 1)
        reason = 3;
    if (f) fclose(f);
    if (reason) {
        sh_error("shutdown:GET_CUST_SERVICE_FAILED:reason=%d:", reason);
        return 0;
    }
    sh_info("shutdown:CUST_SERVICE:RepairCode=%d:", code);
    return code;
}

// Reads exactly 16 bytes. The first step that fails sets the reason and skips the rest, and a
// short read counts as a failure, so a partial serial is not shown.
std::string serialNumber() {
    int reason = 0;
    char buf[16];
    int fd = open(qzDevicePath(kUsid).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        reason = 2;
    else if (lseek(fd, 0, SEEK_SET) != 0)
        reason = 3;
    else if (read(fd, buf, sizeof buf) != static_cast<ssize_t>(sizeof buf))
        reason = 5;
    if (fd >= 0) close(fd);
    if (reason) {
        sh_error("shutdown:GET_DEVICE_DSN_FAILED:reason=%d:", reason);
        return "XXXXXXXXXXXXXXXX";
    }
    // The buffer has no terminating zero, so the length must be passed.
    return std::string(buf, sizeof buf);
}

// Draws the repair screen's message (after its header) with its three values as texts.
int drawRepairMessage(cairo_t* layer) {
    int code = repairCode();
    int64_t version = 0;
    int rc = getSoftwareVersion(&version);
    if (rc) {
        sh_error("shutdown:GET_SOFTWARE_VERSION_FAILED:reason=%d:", rc);
        version = 0;
    }
    std::string serial = serialNumber();
    // These strings are named so that their c_str pointers stay valid through the draw call.
    std::string codeText = std::to_string(code), versionText = std::to_string(version);
    return shaltor_image_gettext_draw_defaults(layer, 0, 1, nullptr,
                                               "shutdown.cust_service.message", codeText.c_str(),
                                               versionText.c_str(), serial.c_str(), nullptr);
}

// Any name other than the first two gets the repair texts, so a new screen with text needs its own
// branch here.
int drawTexts(const char* screen, cairo_t* layer) {
    if (strcmp(screen, "reboot") == 0)
        return shaltor_image_gettext_draw_defaults(layer, 1, 1, nullptr, "shutdown.reboot.message",
                                                   nullptr);
    if (strcmp(screen, "fontupdate") == 0)
        return shaltor_image_gettext_draw_defaults(layer, 1, 1, nullptr,
                                                   "shutdown.fontupdate.message", nullptr);
    int err = shaltor_image_gettext_draw_defaults(layer, 1, 1, nullptr,
                                                  "shutdown.cust_service.header", nullptr);
    return err ? err : drawRepairMessage(layer);
}

// The one paint routine of every screen; texts only where the screen has them.
int paintScreen(const char* routine, const char* screen, bool withText, cairo_t* cr) {
    if (!cr) return SH_BAD_ARGS_IN(routine, "(cr != NULL)");
    cairo_surface_t* bg = loadBackground(routine, screen);
    int err = 0;
    // Without a background nothing is drawn and the result stays 0.
    if (bg && withText) {
        cairo_t* layer = modcommon_text_layer();
        err = drawTexts(screen, layer);
        if (err) {
            sh_error("shutdown:GETTEXT_DRAW_FAILED:err=%d:%s", err, strerror(err));
        } else {
            cairo_t* onBg = cairo_create(bg);
            cairo_set_source_surface(onBg, cairo_get_target(layer), 0, 0);
            cairo_paint(onBg);
            cairo_destroy(onBg);
        }
        modcommon_destroy_context(layer);
    }
    // A text error holds back the whole picture, so no screen appears without its message.
    if (bg && !err) {
        // Half the difference goes on each side: a 1000 pixel picture on a 1072 pixel screen
        // starts at 36. A larger picture gets a negative offset and is cropped on both sides.
        cairo_set_source_surface(
            cr, bg, (shaltor_image_screenwidth() - cairo_image_surface_get_width(bg)) / 2,
            (shaltor_image_screenheight() - cairo_image_surface_get_height(bg)) / 2);
        cairo_paint(cr);
    }
    if (bg) cairo_surface_destroy(bg);
    return err;
}

int paintReboot(cairo_t* cr) {
    return paintScreen("module_shutdown_prerender_reboot", "reboot", true, cr);
}
int paintShipping(cairo_t* cr) {
    return paintScreen("module_shutdown_prerender_shipping", "shipping", false, cr);
}
int paintCritbatt(cairo_t* cr) {
    return paintScreen("module_shutdown_prerender_critbatt", "critbatt", false, cr);
}
int paintFontupdate(cairo_t* cr) {
    return paintScreen("module_shutdown_prerender_fontupdate", "fontupdate", true, cr);
}
int paintCustService(cairo_t* cr) {
    int err = paintScreen("module_shutdown_prerender_cust_service", "cust_service", true, cr);
    // Must follow the paint, which reads the code from this file. It runs after a failed paint
    // too.
    unlink(qzDevicePath(kHaltReason).c_str());
    return err;
}

}  // namespace

const ShutdownScreen kShutdownScreens[5] = {{"reboot", paintReboot},
                                            {"shipping", paintShipping},
                                            {"critbatt", paintCritbatt},
                                            {"fontupdate", paintFontupdate},
                                            {"cust_service", paintCustService}};

// Both entries reuse painters from the table above; "repair" is another name for the cust_service
// screen.
const ShutdownScreen kShutdownLocalized[2] = {{"reboot", paintReboot},
                                              {"repair", paintCustService}};
