/* The screen-module host: module contract and records, loader, event queue, windows and screen
 * metrics, drawing services and localized low-level images. Results are errno values (0, 2 not
 * found, 12 no memory, 22 bad argument, 38 unsupported) unless a function says otherwise. */
#ifndef SHALTOR_H
#define SHALTOR_H

#include <X11/Xlib.h>
#include <cairo.h>
#include <pango/pango.h>
#include <pthread.h>
#include <stdint.h>

#include <drawutil.h>
#include <sipc.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The screen process's log mask word; every module reads it. */
extern uint32_t g_shaltor_plog_mask;

typedef struct ShaltorModule ShaltorModule;
typedef struct ShaltorConf ShaltorConf;
typedef struct ShaltorSipcEvent ShaltorSipcEvent;
typedef struct ShaltorZelmRequest ShaltorZelmRequest;
typedef struct ShaltorLocalizer ShaltorLocalizer;

/* ---- Module contract ---- */

typedef int (*ShaltorInitFunc)(ShaltorModule* module, void** data);
/* init receives a void** and can hand back its state through it; deinit and the bus and X11
   handlers get a plain void*. */
typedef int (*ShaltorDeinitFunc)(ShaltorModule* module, void* data);
typedef int (*ShaltorSipcHandler)(ShaltorModule* module, ShaltorSipcEvent* event, void* data);
typedef int (*ShaltorX11Handler)(ShaltorModule* module, XEvent* event, void* data);
/* Returns a text rather than an errno value, and receives the host record where the bus and X11
   handlers receive the module's data. */
typedef char* (*ShaltorZelmHandler)(ShaltorModule* module, ShaltorZelmRequest* request,
                                    ShaltorConf* conf);
typedef int (*ShaltorLocalizerFunc)(ShaltorLocalizer* localizer);

/* One entry of a module's "sipcCallbacks" table; the host keeps its lists in the same shape. */
typedef struct ShaltorSipcCallback {
    const char* source;
    const char* event;
    ShaltorSipcHandler handler;
    /* A module's table is an array with a separate count, so these links matter only when an entry
       is in one of the host's lists. */
    struct ShaltorSipcCallback* next;
    struct ShaltorSipcCallback* prev;
} ShaltorSipcCallback;

/* A module's "x11Callback": the X event mask for its window and the handler. */
typedef struct ShaltorX11Callback {
    long mask;
    ShaltorX11Handler handler;
} ShaltorX11Callback;

/* The six required symbols of a module, bound in this order. */
typedef struct ShaltorScreenModule {
    /* Looking up a function symbol gives the function itself, so init and deinit are plain
       function pointers. */
    ShaltorInitFunc init;
    ShaltorDeinitFunc deinit;
    ShaltorSipcCallback* sipcCallbacks;
    /* Looking up a variable gives its address. The count, the X11 record and the request handler
       are variables in the module, so each must be dereferenced once before use. */
    int* sipcCallbackNum;
    ShaltorX11Callback* x11Callback;
    ShaltorZelmHandler* zelmCallback;
} ShaltorScreenModule;

/* The size matches the six members of ShaltorScreenModule. A member added there needs a name here
   at the same position, and the size has to grow with it. */
extern const char* const PrvRequiredSymbols[6];

/* The host's record of a loaded module; modules treat it as opaque. */
struct ShaltorModule {
    /* The name is the key by which shaltor_loader_module_find looks up a record. */
    char* name;
    /* The bound symbols and the handlers below point into this library, so it must stay open until
       the last of them has been called. */
    void* library;
    ShaltorScreenModule symbols;
    Window window;
    void* data;
    /* Both ends are stored, and shaltor_loader_sipc_unsubscribe takes the address of each so that
       it can empty the list. */
    ShaltorSipcCallback* callbacks_head;
    ShaltorSipcCallback* callbacks_tail;
    long x11_mask;
    ShaltorX11Handler x11_handler;
    ShaltorZelmHandler zelm_handler;
    /* Links of the list that starts at modules_head in ShaltorConf. */
    ShaltorModule* next;
    ShaltorModule* prev;
};

/* One bus subscription shared by every module that asked for the pair. */
typedef struct ShaltorSubscribedEvent {
    char* sipc_source;
    char* sipc_eventName;
    /* Three modules asking for the same source and event share one node with a count of 3. The
       subscription may only end when the last of them lets go, or the others would miss their
       events. */
    int refcount;
    struct ShaltorSubscribedEvent* next;
    struct ShaltorSubscribedEvent* prev;
} ShaltorSubscribedEvent;

/* Bundles the bus handle with its subscriptions, so that functions which only deal with the bus
   can do without the whole host record. */
typedef struct ShaltorMessaging {
    ShaltorSubscribedEvent* subscribed_head;
    ShaltorSubscribedEvent* subscribed_tail;
    SipcHandleStruct* handle;
    SipcEventCallback callback;
    ShaltorConf* conf; /* the record the callback is given */
} ShaltorMessaging;

/* Facts about the display that the drawing and window functions need. The host record contains one
   by value, and g_shaltor_screen is a pointer to such a record for calls that take no screen. */
typedef struct ShaltorScreen {
    Display* display;
    int screen;
    Window root;
    Visual* visual;
    int depth;
    Colormap colormap;
    int width;
    int height;
    int fb_fd;
    int dpi;
} ShaltorScreen;

/* ---- Events ---- */

enum {
    /* The type tells which member of the event's union is valid. NONE has no member, so nothing in
       the union may be read for it. */
    SHALTOR_EVENT_TYPE_SIPC = 0,
    SHALTOR_EVENT_TYPE_LOAD = 1,
    SHALTOR_EVENT_TYPE_X11 = 2,
    SHALTOR_EVENT_TYPE_ZELM = 3,
    SHALTOR_EVENT_TYPE_NONE = 4
};
enum { SHALTOR_PARAM_INT = 0, SHALTOR_PARAM_STRING = 1, SHALTOR_PARAM_NONE = 2 };
/* Kept in the action of a loader event, and passed as the action when a list of modules is queued. */
enum { SHALTOR_LOADER_LOAD = 0, SHALTOR_LOADER_UNLOAD = 1 };
enum { SHALTOR_ZELM_LIST = 0, SHALTOR_ZELM_QUERY = 1, SHALTOR_ZELM_LIST_AND_QUERY = 2 };

struct ShaltorSipcEvent {
    char* sipc_eventName;
    char* sipc_source;
    /* Check this before reading param: INT means i, STRING means s, and NONE means that neither
       may be read. */
    int param_type;
    union {
        int i;
        char* s;
    } param;
};

typedef struct ShaltorLoaderEvent {
    int action;
    char* loader_name;
} ShaltorLoaderEvent;

struct ShaltorZelmRequest {
    char* module;
    /* One of the SHALTOR_ZELM_ values. */
    int mode;
    char* callback;
    char* callback_property;
    char* request;
    char* requestString;
};

/* A queue node with its payload inside. Code that reads or frees a node must first look at the
   type, since the strings lie in different union members. An X event is held by value, so it stays
   valid after the caller's own copy has gone. */
typedef struct ShaltorEvent {
    int type;
    union {
        ShaltorSipcEvent sipc;
        ShaltorLoaderEvent loader;
        XEvent x11;
        ShaltorZelmRequest zelm;
    } u;
    struct ShaltorEvent* next;
    struct ShaltorEvent* prev;
} ShaltorEvent;

/* A list with both ends and a running count, so the limit can be checked without walking the
   nodes. Head, tail and count have to change together; an empty queue has no nodes and a count of
   0. The queue has no lock of its own. */
typedef struct ShaltorEventQueue {
    ShaltorEvent* head;
    ShaltorEvent* tail;
    size_t count;
} ShaltorEventQueue;

/* The most nodes the queue holds; producers are refused (11) beyond it. */
#define SHALTOR_EVENT_QUEUE_MAX 1024

/* ---- Host record ---- */

struct ShaltorConf {
    /* Functions that are given only the queue cannot reach this mutex, so locking is up to the
       code that has the whole record. */
    pthread_mutex_t event_mutex;
    ShaltorEventQueue queue;
    /* The write end of a pipe whose read end the main loop waits on. The read end is not stored
       here; shaltor_init hands it out separately. */
    int wakeup_fd;
    int initialised;
    /* A separate lock from the one for events. Code that needs both must take them in the same
       order everywhere, or two threads can block each other. */
    pthread_mutex_t module_mutex;
    ShaltorModule* modules_head;
    ShaltorModule* modules_tail;
    /* Its conf member points to a host record, so a record that is in use must not be copied or
       moved: the pointer would still lead to the old place. */
    ShaltorMessaging ipc;
    ShaltorScreen screen;
};

/* ---- Loader ---- */

int shaltor_loader_load(ShaltorConf* conf, const char* name);
/* Takes the record and not the name, so a caller with only a name first needs
   shaltor_loader_module_find. Pointers to the record must not be used after the unload. */
int shaltor_loader_unload(ShaltorConf* conf, ShaltorModule* module);
/* The result is a path, so the error code has to come back through err. */
char* shaltor_loader_get_module_path_if_exists(const char* name, int* err);
int shaltor_loader_get_symbol(void* library, void** address, const char* symbol, int required);
int shaltor_loader_get_all_symbols(void* library, ShaltorScreenModule* bound);
/* The count is passed by value, whereas ShaltorScreenModule holds a pointer to the module's
   variable; it has to be dereferenced for this call. */
int shaltor_loader_add_callbacks(ShaltorConf* conf, ShaltorModule* module, int count,
                                 ShaltorSipcCallback* table, ShaltorX11Callback* x11,
                                 ShaltorZelmHandler* zelm);
int shaltor_loader_sipc_subscribe_event(ShaltorConf* conf, ShaltorSipcCallback* callback);
/* Works with the messaging record alone, while subscribing needs the whole host record. */
int shaltor_loader_sipc_unsubscribe_event(ShaltorMessaging* ipc, ShaltorSipcCallback* callback);
int shaltor_loader_sipc_unsubscribe(ShaltorMessaging* ipc, ShaltorSipcCallback** head,
                                    ShaltorSipcCallback** tail);
/* Searches the shared bus subscriptions, whose nodes carry a reference count; the next function
   searches a list of handlers instead. */
ShaltorSubscribedEvent* shaltor_loader_sipc_find_subscribed(ShaltorSubscribedEvent* list,
                                                            const ShaltorSipcCallback* callback);
ShaltorSipcCallback* shaltor_loader_sipc_find_list(ShaltorSipcCallback* list,
                                                   const ShaltorSipcCallback* callback);
ShaltorModule* shaltor_loader_module_find(ShaltorModule* list, const char* name);
int shaltor_loader_emit_system_events(ShaltorMessaging* ipc, const char* name, int unloaded);

/* ---- Event queue ---- */

ShaltorEvent* shaltor_event_create_node(void);
/* Reports a full queue by its result, so a caller must check it: at 1024 nodes the event is not
   taken. */
int shaltor_event_enqueue(ShaltorEventQueue* queue, ShaltorEvent* node);
ShaltorEvent* shaltor_event_dequeue(ShaltorEventQueue* queue);
int shaltor_event_is_Q_empty(ShaltorEventQueue* queue);
int shaltor_event_destroy(ShaltorEvent* node);
int shaltor_event_destroy_Q(ShaltorEventQueue* queue);
/* Chooses a handler by the node's type. The bus, loader, X11 and request payloads each have their
   own shaltor_event_handler_ function below. */
int shaltor_event_dispatch(ShaltorConf* conf, ShaltorEvent* node);
int shaltor_event_enqueue_sipc(ShaltorEventQueue* queue, const ShaltorSipcEvent* payload);
int shaltor_event_enqueue_loader(ShaltorEventQueue* queue, const char* name, int action);
int shaltor_event_enqueue_x11(ShaltorEventQueue* queue, const XEvent* event);
void shaltor_event_callback_sipc(SipcHandleStruct* handle, const char* name,
                                 SipcEventHandleStruct* event, void* conf);
/* One function serves both properties: the property name, "load" or "unload", decides what is done
   with the list in value. The last argument is the host record passed as void*. */
SipcStatus shaltor_event_callback_loaders_set(SipcHandleStruct* handle, const char* property,
                                              const char* value, void* conf);
int shaltor_event_parse_loader(ShaltorConf* conf, const char* list, int action);
SipcStatus shaltor_event_callback_zelm_set(SipcHandleStruct* handle, const char* property,
                                           const char* value, void* conf);
int shaltor_event_handler_sipc(ShaltorConf* conf, ShaltorSipcEvent* event);
int shaltor_event_handler_loader(ShaltorConf* conf, ShaltorLoaderEvent* event);
int shaltor_event_handler_x11(ShaltorConf* conf, XEvent* event);
int shaltor_event_handler_zelm(ShaltorConf* conf, ShaltorZelmRequest* request);
/* Depends on wakeup_fd, which must be set before the callbacks run. The fuzz target supplies a
   pipe for this and drains it after each input. */
int shaltor_wakeup_main_thread(ShaltorConf* conf);

/* ---- Start-up and shut-down ---- */

int shaltor_init(ShaltorConf* conf, int* wakeup_read_fd, const char* service);
/* Needs the address of the read end as well, because the host record only knows the write end. */
int shaltor_deinit(ShaltorConf* conf, int* wakeup_read_fd);
/* Prepares the record by itself. The fuzz target calls only this and then sets wakeup_fd, without
   opening a bus handle or a display. */
int shaltor_init_conf(ShaltorConf* conf);
int shaltor_init_ipc(ShaltorConf* conf, const char* service);
int shaltor_deinit_ipc(ShaltorMessaging* ipc);
SipcStatus shaltor_event_callback_loaders_get(SipcHandleStruct* handle, const char* property,
                                              char* buffer, size_t* size, void* conf);

/* ---- Windows and screen metrics ---- */

extern ShaltorScreen* g_shaltor_screen;
/* The X server hands out atom numbers while it runs, so these cannot be constants and mean nothing
   until they have been looked up on the open display. */
extern Atom WM_PROTOCOLS_ATOM;
extern Atom NET_WM_PING_ATOM;
extern Atom NET_WM_PID_ATOM;

/* Values for the kind argument of shaltor_image_get_window and shaltor_ss_change_type. */
enum {
    SHALTOR_WINDOW_SCREENSAVER = 0,
    SHALTOR_WINDOW_DIALOG = 1,
    SHALTOR_WINDOW_ACTIVE_SS = 2,
    SHALTOR_WINDOW_APPLICATION = 3
};

/* This getter and those after it take no screen, so they can only answer from process-wide state.
   shaltor_init_image_conf has to come first. */
int shaltor_image_screenwidth(void);
int shaltor_image_screenheight(void);
int shaltor_image_screendpi(void);
int shaltor_image_screendepth(void);
Window shaltor_image_screenrootwin(void);
Display* shaltor_image_screendisplay(void);
Colormap shaltor_image_screencolormap(void);
Visual* shaltor_image_screenvisual(void);
long shaltor_image_screenweight(void);
int shaltor_screen_convert_pixel_from_point(float points);
/* Returns nothing, so the window that the caller asked for arrives only through the window
   pointer. */
void shaltor_image_get_window(ShaltorModule* module, Window* window, const char* id, int kind,
                              long background);
void shaltor_image_window_bringup(ShaltorModule* module, Window window);
void shaltor_image_window_teardown(ShaltorModule* module, Window window);
void shaltor_image_window_destroy(ShaltorModule* module, Window window);
/* Takes the address of the window, so the id behind it may change. Read it again after the call
   instead of using an earlier copy. */
void shaltor_ss_change_type(ShaltorModule* module, Window* window, const char* id, int kind,
                            int flash);
int shaltor_image_set_fbdev_mode(int mode);
int shaltor_init_image_conf(ShaltorScreen* screen);
int shaltor_deinit_image_conf(void);
int shaltor_image_init_fbdev(ShaltorScreen* screen, const char* path);
int shaltor_image_deinit_fbdev(ShaltorScreen* screen);

/* ---- Drawing ---- */

typedef struct ShaltorProgressBar {
    /* The context and the surface belong together and live as long as the bar, from init to
       destroy. */
    cairo_t* cr;
    cairo_surface_t* surface;
    unsigned int length;
    float step;
    unsigned int inner_width;
    int last;
    int inverted;
} ShaltorProgressBar;

typedef struct ShaltorDither {
    uint8_t enabled;
    int depth;
    int method;
} ShaltorDither;

typedef struct ShaltorBox {
    int x;
    int y;
    int width;
    int height;
} ShaltorBox;

/* The device cairo's loader of a PNG file as gray. Upstream cairo has no 8-bit gray format, so
 * the picture comes back as RGB24 with equal channels. */
cairo_surface_t* cairo_image_surface_create_from_png_grayscale(const char* path);
/* A gray picture of any supported file (PNG, BPG, JPEG) as an RGB24 surface with equal
 * channels, or a surface in an error state. */
cairo_surface_t* shaltor_image_load_gray(const char* path);

char* shaltor_image_get_asset_name(const char* stem, const char* name, const char* type);
char* shaltor_image_get_asset_name_dynamic(const char* directory, const char* name,
                                           const char* type);
/* Hands back two cairo objects. Each has its own reference count, so destroying the context does
   not release the caller's surface. */
int create_full_screen_surface(cairo_surface_t** surface, cairo_t** context, int level);
/* One factor for both axes keeps the proportions of the picture. */
float get_scale_factor(int width, int height, int box_width, int box_height);
void draw_border(cairo_t* cr, int x, int y, int width, int height, int line_width, int colour);
/* The dither settings are only read, whereas box can be written to and so can report the area to
   the caller. */
int shaltor_image_renderer(cairo_t* cr, const char* path, int x, int y, int box_width,
                           int box_height, int border_width, int border_colour, ShaltorBox* box,
                           const ShaltorDither* dither);
int shaltor_image_progressbar_init(ShaltorProgressBar** handle, int width, int height, int border,
                                   int inverted);
int shaltor_image_progressbar_update(ShaltorProgressBar* handle, int percentage);
/* Unless the caller takes its own cairo reference, the surface should not be used after the bar is
   destroyed. */
cairo_surface_t* shaltor_image_progressbar_get_surface(ShaltorProgressBar* handle);
int shaltor_image_progressbar_destroy(ShaltorProgressBar* handle);
/* The translation of the message id is the format of the extra arguments. Those arguments are
 * texts ended by a null pointer (at most 8). A translation whose conversions are anything but
 * plain "%s", or more of them than the texts given, is refused (22) rather than read as other
 * arguments. */
int shaltor_image_gettext_draw_defaults(cairo_t* cr, int alignment, int placement,
                                        const DrawTextDefaults* defaults, const char* id, ...)
    __attribute__((sentinel));
/* The closing null must be a real pointer, such as (char*)NULL. A plain 0 is passed as an int
   here, which can be narrower than a pointer. */
int shaltor_image_gettext_draw_defaults_with_results(cairo_t* cr, int alignment, int placement,
                                                     const DrawTextDefaults* defaults,
                                                     DrawTextResult* result, const char* id, ...)
    __attribute__((sentinel));
int shaltor_image_gettext_pango_rect(const char* id, PixelRect* rect);
int shaltor_image_draw_pango_rect(PangoLayout* layout, cairo_t* cr, const char* text,
                                  const PixelRect* rect, int alignment, int placement);
int getCurrentLocaleDirection(void);
int needSmartInvert(void);
char* shaltor_utils_get_star_rating(float rating);
/* The translation of a message id used as a format of text arguments (same check as above);
 * a new string, or null when the translation is missing or refused. */
char* shaltor_utils_format_translation(const char* id, int count, const char* const* args);

/* ---- Localized low-level images ---- */

typedef struct ShaltorLocalizerModule {
    /* The callback lies inside this library, so the library must stay open for as long as the
       callback can be called. */
    void* library;
    ShaltorLocalizerFunc callback;
    char* name;
    struct ShaltorLocalizerModule* next;
} ShaltorLocalizerModule;

typedef struct ShaltorGeneratedFile {
    char* name;
    struct ShaltorGeneratedFile* next;
} ShaltorGeneratedFile;

struct ShaltorLocalizer {
    char* output_dir;
    int stride;
    ShaltorLocalizerModule* modules;
    ShaltorGeneratedFile* generated;
};

/* Receives the bare name as well as the path of an entry. The data pointer is the one given to
   shaltor_file_utils_readdir_loop, so a callback must cast it to the type its caller passed. */
typedef int (*ShaltorReaddirCallback)(const char* directory, const char* name, const char* path,
                                      const struct dirent* entry, void* data);

int shaltor_localize_low_level_images(const char* locale);
/* Hands out a drawing context. Each start needs one matching call: shaltor_localizer_image_end
   with a name to keep the image, or shaltor_localizer_image_bail to give it up. */
int shaltor_localizer_image_start(ShaltorLocalizer* localizer, cairo_t** context);
int shaltor_localizer_image_end(ShaltorLocalizer* localizer, cairo_t* context, const char* name);
int shaltor_localizer_image_bail(ShaltorLocalizer* localizer, cairo_t* context);
int shaltor_file_utils_readdir_loop(const char* directory, ShaltorReaddirCallback callback,
                                    void* data);
int shaltor_file_utils_remove_recursive(const char* directory);
/* Has the shape of ShaltorReaddirCallback, like the other functions ending in _cb, so that the
   directory loop can call it for an entry. */
int shaltor_file_utils_remove_recursive_cb(const char* directory, const char* name,
                                           const char* path, const struct dirent* entry,
                                           void* data);
/* All three arguments are plain strings, so the compiler cannot notice a swapped pair: the target
   comes first, then the backup, then the replacement. */
int shaltor_file_utils_replace_dir(const char* target, const char* backup, const char* replacement);
int shaltor_localize_cleanup_create_temp_dir(ShaltorLocalizer* localizer);
int shaltor_localize_load_modules(ShaltorLocalizer* localizer, const char* directory);
int shaltor_localize_symlink_fallbacks(ShaltorLocalizer* localizer, const char* directory);
int shaltor_localize_remove_temp_dir_cb(const char* directory, const char* name, const char* path,
                                        const struct dirent* entry, void* data);
int shaltor_localize_load_modules_cb(const char* directory, const char* name, const char* path,
                                     const struct dirent* entry, void* data);
int shaltor_localize_symlink_fallbacks_cb(const char* directory, const char* name, const char* path,
                                          const struct dirent* entry, void* data);

#ifdef __cplusplus
}
#endif

#endif /* SHALTOR_H */
