// The host's screen part: X display and frame buffer, screen metrics, point-to-pixel conversion,
// module windows with their window-manager titles, and the frame-buffer update modes.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <devseam.h>
#include <drawutil.h>
#include <winhints.h>

#include "shaltor.h"
#include "shaltor_log.h"

extern "C" {
ShaltorScreen* g_shaltor_screen = nullptr;
Atom WM_PROTOCOLS_ATOM = None;
Atom NET_WM_PING_ATOM = None;
Atom NET_WM_PID_ATOM = None;
}

namespace {

const char kFbPath[] = "/dev/fb0";

int onXError(Display* display, XErrorEvent* error) {
    char text[256] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    sh_error("x_error:X_ERROR:type=%d,XID=0x%x,error=%d,rq=%d,minor=%d:%s", error->type,
             static_cast<unsigned>(error->resourceid), error->error_code, error->request_code,
             error->minor_code, text);
    return 0;
}

// Builds the window-manager title of a window kind; null after a logged failure.
char* buildTitle(ShaltorModule* module, const char* id, int kind, bool flashHints) {
    WinMgrName* name = nullptr;
    switch (kind) {
        case SHALTOR_WINDOW_DIALOG:
            name = win_mgr_utils_new_name(6, "dialog");
            break;
        case SHALTOR_WINDOW_ACTIVE_SS:
            name = win_mgr_utils_new_name(6, "activeSS");
            break;
        case SHALTOR_WINDOW_APPLICATION:
            name = win_mgr_utils_new_application_name();
            if (name) win_mgr_utils_add_whole_screen_app(name, 1);
            break;
        default:
            name = win_mgr_utils_new_screen_saver_name();
            break;
    }
    if (!name) {
        sh_error("%s:DOES_NOT_EXIST:object=%s:", "getWindow", "pWinName");
        return nullptr;
    }
    bool app = kind == SHALTOR_WINDOW_APPLICATION && flashHints;
    bool framed = kind == SHALTOR_WINDOW_DIALOG || kind == SHALTOR_WINDOW_ACTIVE_SS;
    struct Step {
        const char* cmd;
        bool wanted;
        int (*call)(WinMgrName*, ShaltorModule*, const char*);
    };
    const Step steps[] = {
        {"win_mgr_utils_add_id", true,
         [](WinMgrName* n, ShaltorModule*, const char* i) { return win_mgr_utils_add_id(n, i); }},
        {"win_mgr_utils_add_flash_on_show", flashHints && !app,
         [](WinMgrName* n, ShaltorModule*, const char*) {
             return win_mgr_utils_add_flash_on_show(n, 3);
         }},
        {"win_mgr_utils_add_flash_on_hide", flashHints && !app,
         [](WinMgrName* n, ShaltorModule*, const char*) {
             return win_mgr_utils_add_flash_on_hide(n, 3);
         }},
        {"win_mgr_utils_set_after_show_damage_timeout", kind == SHALTOR_WINDOW_ACTIVE_SS,
         [](WinMgrName* n, ShaltorModule*, const char*) {
             return win_mgr_utils_set_after_show_damage_timeout(n, 25, 1);
         }},
        {"win_mgr_utils_add_orientation", kind != SHALTOR_WINDOW_APPLICATION,
         [](WinMgrName* n, ShaltorModule*, const char*) {
             return win_mgr_utils_add_orientation(n, 1);
         }},
        {"win_mgr_utils_set_corner_radius", framed,
         [](WinMgrName* n, ShaltorModule*, const char*) {
             return win_mgr_utils_set_corner_radius(n, 0);
         }},
        {"win_mgr_utils_set_border_width", framed,
         [](WinMgrName* n, ShaltorModule*, const char*) {
             return win_mgr_utils_set_border_width(n, 0);
         }},
    };
    for (const Step& step : steps) {
        if (!step.wanted) continue;
        int sts = step.call(name, module, id);
        if (sts != 0) {
            sh_error("getWindow:FAILED_WINMGR_CMD:cmd=%s,sts=%d:", step.cmd, sts);
            win_mgr_utils_free_name(name);
            return nullptr;
        }
    }
    win_mgr_utils_add_custom_prop(name, "module", module->name);
    char* title = win_mgr_utils_to_string(name);
    win_mgr_utils_free_name(name);
    if (!title) sh_error("%s:DOES_NOT_EXIST:object=%s:", "getWindow", "strWinName");
    return title;
}

bool screenReady() {
    return g_shaltor_screen && g_shaltor_screen->display;
}

}  // namespace

extern "C" {

int shaltor_image_screenwidth(void) {
    return g_shaltor_screen ? g_shaltor_screen->width : 0;
}
int shaltor_image_screenheight(void) {
    return g_shaltor_screen ? g_shaltor_screen->height : 0;
}
int shaltor_image_screendpi(void) {
    return g_shaltor_screen ? g_shaltor_screen->dpi : 0;
}
int shaltor_image_screendepth(void) {
    return g_shaltor_screen ? g_shaltor_screen->depth : 0;
}
Window shaltor_image_screenrootwin(void) {
    return g_shaltor_screen ? g_shaltor_screen->root : 0;
}
Display* shaltor_image_screendisplay(void) {
    return g_shaltor_screen ? g_shaltor_screen->display : nullptr;
}
Colormap shaltor_image_screencolormap(void) {
    return g_shaltor_screen ? g_shaltor_screen->colormap : 0;
}
Visual* shaltor_image_screenvisual(void) {
    return g_shaltor_screen ? g_shaltor_screen->visual : nullptr;
}
long shaltor_image_screenweight(void) {
    if (!g_shaltor_screen) return 0;
    return static_cast<long>(g_shaltor_screen->width) * g_shaltor_screen->height *
           g_shaltor_screen->depth / 8;
}

int shaltor_screen_convert_pixel_from_point(float points) {
    float pixels = static_cast<float>(
        static_cast<int>(points * static_cast<float>(shaltor_image_screendpi()) / 72.0f));
    return static_cast<int>(pixels * render_utils_get_scaling_factor());
}

int shaltor_image_init_fbdev(ShaltorScreen* screen, const char* path) {
    SH_REQUIRE(screen != NULL);
    SH_REQUIRE(path != NULL);
    int fd = qz_dev_open(path, O_RDWR);
    if (fd < 0) {
        int err = errno;
        sh_error("%s:OPEN_FILE_FAILED:err=%d,path=%s,mode=%d:%s", __func__, err, path, O_RDWR,
                 strerror(err));
        return err ? err : 5;
    }
    screen->fb_fd = fd;
    return 0;
}

int shaltor_image_deinit_fbdev(ShaltorScreen* screen) {
    SH_REQUIRE(screen != NULL);
    if (screen->fb_fd < 0) return 0;
    int fd = screen->fb_fd;
    screen->fb_fd = -1;
    if (qz_dev_close(fd) != 0) {
        int err = errno;
        sh_error("deinitFbDev:CLOSE_FILE_FAILED:err=%d,fd=%d:%s", err, fd, strerror(err));
        return err;
    }
    return 0;
}

int shaltor_init_image_conf(ShaltorScreen* screen) {
    SH_REQUIRE(screen != NULL);
    g_shaltor_screen = screen;
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        sh_error("%s:DOES_NOT_EXIST:object=%s:", __func__, "disp");
        return 2;
    }
    XSetErrorHandler(onXError);
    screen->display = display;
    screen->screen = DefaultScreen(display);
    screen->root = RootWindow(display, screen->screen);
    XWindowAttributes attrs;
    XGetWindowAttributes(display, screen->root, &attrs);
    screen->visual = attrs.visual;
    screen->depth = attrs.depth;
    screen->colormap = attrs.colormap;
    screen->width = attrs.width;
    screen->height = attrs.height;
    int mm = DisplayWidthMM(display, screen->screen);
    screen->dpi = mm > 0 ? static_cast<int>(DisplayWidth(display, screen->screen) * 25.4 / mm) : 0;
    screen->fb_fd = -1;
    int err = shaltor_image_init_fbdev(screen, kFbPath);
    if (err) {
        sh_error("initImage:INIT_FBDEV_FAILED:err=%d,fb_path=%s:%s", err, kFbPath, strerror(err));
        XCloseDisplay(display);
        memset(screen, 0, sizeof *screen);
        screen->fb_fd = -1;
        return err;
    }
    WM_PROTOCOLS_ATOM = XInternAtom(display, "WM_PROTOCOLS", False);
    NET_WM_PING_ATOM = XInternAtom(display, "_NET_WM_PING", False);
    NET_WM_PID_ATOM = XInternAtom(display, "_NET_WM_PID", False);
    XFlush(display);
    return 0;
}

int shaltor_deinit_image_conf(void) {
    if (!screenReady()) return SH_BAD_ARGS("(g_shaltor_screen != NULL)");
    ShaltorScreen* screen = g_shaltor_screen;
    XFlush(screen->display);
    XSync(screen->display, False);
    XCloseDisplay(screen->display);
    int err = shaltor_image_deinit_fbdev(screen);
    if (err) sh_error("deInitImage:DEINIT_FBDEV_FAILED:err=%d:%s", err, strerror(err));
    memset(screen, 0, sizeof *screen);
    screen->fb_fd = -1;
    g_shaltor_screen = nullptr;
    return err;
}

void shaltor_image_get_window(ShaltorModule* module, Window* window, const char* id, int kind,
                              long background) {
    if (!module || !window || !id || !screenReady()) {
        SH_BAD_ARGS("(module != NULL) && (window != NULL) && (id != NULL)");
        return;
    }
    if (module->window) {
        sh_warn("getWindow:WINDOW_EXISTS:module=%s,existing_win=%lx:", module->name,
                module->window);
        *window = module->window;
        return;
    }
    *window = 0;
    char* title = buildTitle(module, id, kind, true);
    if (!title) return;
    ShaltorScreen* s = g_shaltor_screen;
    XSetWindowAttributes attrs{};
    unsigned long mask = 0;
    if (background != -1) {
        attrs.background_pixel = static_cast<unsigned long>(background);
        mask |= CWBackPixel;
    }
    Window created = XCreateWindow(s->display, s->root, 0, 0, s->width, s->height, 0, s->depth,
                                   InputOutput, s->visual, mask, &attrs);
    if (created) {
        XStoreName(s->display, created, title);
        Atom ping = NET_WM_PING_ATOM;
        XSetWMProtocols(s->display, created, &ping, 1);
        long pid = getpid();
        XChangeProperty(s->display, created, NET_WM_PID_ATOM, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&pid), 1);
        XFlush(s->display);
        XSync(s->display, False);
        module->window = created;
        sh_debug("getWindow:CREATED_WINDOW:module=%s,win=%lx:", module->name, created);
        *window = created;
    } else {
        sh_error("%s:DOES_NOT_EXIST:object=%s:", __func__, "window");
    }
    free(title);
}

void shaltor_image_window_bringup(ShaltorModule* module, Window window) {
    if (!module || !window || !screenReady()) {
        SH_BAD_ARGS("(module != NULL) && (subwin != 0)");
        return;
    }
    Display* d = g_shaltor_screen->display;
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(d, window, &attrs)) return;
    sh_debug("bringupWin:after XGetWindowAttributes:module=%s:SUCCESS:", module->name);
    if (attrs.map_state != IsUnmapped) return;
    XSelectInput(d, window, module->x11_handler ? module->x11_mask : 0);
    sh_debug("bringupWin:after XSelectInput:module=%s:SUCCESS:", module->name);
    XMapRaised(d, window);
    sh_debug("bringupWin:after XMapRaised:module=%s:SUCCESS:", module->name);
    XFlush(d);
    sh_debug("bringupWin:WINDOW_RAISED:module=%s,win=%lx:", module->name, window);
    if (window != module->window) {
        sh_warn(
            "bringupWin:WINDOW_DOES_NOT_MATCH:module=%s,saved_win=%lx,passed_win=%lx:saving "
            "new window",
            module->name, module->window, window);
        module->window = window;
    }
}

void shaltor_image_window_teardown(ShaltorModule* module, Window window) {
    if (!module || !window || !screenReady()) {
        SH_BAD_ARGS("(module != NULL) && (subwin != 0)");
        return;
    }
    Display* d = g_shaltor_screen->display;
    XUnmapWindow(d, window);
    XFlush(d);
    sh_debug("teardownWin:WINDOW_UNMAPPED:module=%s,win=%lx:", module->name, window);
    if (window != module->window) {
        sh_warn(
            "teardownWin:WINDOW_DOES_NOT_MATCH:module=%s,saved_win=%lx,passed_win=%lx:saving "
            "new window",
            module->name, module->window, window);
        module->window = window;
    }
}

void shaltor_image_window_destroy(ShaltorModule* module, Window window) {
    if (!module || !screenReady()) {
        SH_BAD_ARGS("(module != NULL)");
        return;
    }
    if (!window) {
        SH_BAD_ARGS("subwin != 0");
        return;
    }
    Display* d = g_shaltor_screen->display;
    XDestroyWindow(d, window);
    XFlush(d);
    sh_debug("destroyWin:WINDOW_DESTROYED:module=%s,win=%lx:", module->name, window);
    if (window != module->window)
        sh_warn("destroyWin:WINDOW_DOES_NOT_MATCH:module=%s,saved_win=%lx,passed_win=%lx:",
                module->name, module->window, window);
    module->window = 0;
}

void shaltor_ss_change_type(ShaltorModule* module, Window* window, const char* id, int kind,
                            int flash) {
    if (!module || !window || !*window || !id || !screenReady()) {
        SH_BAD_ARGS("(module != NULL) && (window != NULL) && (id != NULL)");
        return;
    }
    int titleKind = kind == SHALTOR_WINDOW_DIALOG || kind == SHALTOR_WINDOW_ACTIVE_SS
                        ? kind
                        : SHALTOR_WINDOW_SCREENSAVER;
    char* title = buildTitle(module, id, titleKind, false);
    if (!title) return;
    Display* d = g_shaltor_screen->display;
    win_mgr_utils_create_flash_trigger(d, *window, 0, static_cast<signed char>(flash), 2000, 200, 0,
                                       0, 0, 0);
    XStoreName(d, *window, title);
    XFlush(d);
    XSync(d, False);
    free(title);
}

int shaltor_image_set_fbdev_mode(int mode) {
    if (!g_shaltor_screen || g_shaltor_screen->fb_fd < 0)
        return SH_BAD_ARGS("g_shaltor_screen->fb_fd >= 0");
    if (g_shaltor_screen->display) {
        XFlush(g_shaltor_screen->display);
        XSync(g_shaltor_screen->display, True);
    }
    unsigned long request;
    if (mode == 0)
        request = 0x40044633ul;
    else if (mode == 1)
        request = 0x40044635ul;
    else {
        sh_error("setFbdevMode:FBDEV_MODE_NOT_HANDLED:mode=%d:", mode);
        return 38;
    }
    int unused = 0;
    if (qz_dev_ioctl(g_shaltor_screen->fb_fd, request, &unused) != 0) {
        int err = errno;
        sh_error("%s:IOCTL_FAILED:err=%d,cmd=%d:while setting framebuffer mode, %s", __func__, err,
                 static_cast<int>(request), strerror(err));
        return err;
    }
    return 0;
}

}  // extern "C"
