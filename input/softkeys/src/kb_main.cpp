// The keyboard's global state, start-up and its window with the GTK event handlers.
#include <cstdlib>
#include <cstring>

#include "kb_internal.h"

// Builds the keyboard window, turns its GTK events into key presses and drawing, and defines the
// state and mutex the library shares. kb_globals_init sets the defaults, and args_parse may then
// override the repeat timings, so it has to run second. kb_main creates the window; the configure
// event loads the key map and draws the keyboard into a backing pixmap, from which expose events
// copy. Press, release and crossing handlers hand pen coordinates to keyboard_pen_down and
// keyboard_pen_up, while two static counters decide whether a crossing counts.
KbGlobals globals;
// Recursive, so a thread already inside a kb::Lock scope can call helpers such as replaceText or
// publishWidgets, which take the lock again.
pthread_mutex_t g_mutex = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;

namespace {

int s_visibility_count = 0;  // visibility-notify events since the last press or crossing
int s_button_down = 0;       // the pen button that is down, 0 none

bool acceptedButton(guint button) {
    return button == 1 || (button == 2 && kb::multitouch());
}

gboolean prv_expose_event(GtkWidget* widget, GdkEventExpose* event, gpointer) {
    // The pixmap is null until the first configure event, and an expose before that has nothing to
    // copy.
    if (globals.pixmap) {
        gdk_draw_drawable(widget->window, widget->style->fg_gc[gtk_widget_get_state(widget)],
                          globals.pixmap, event->area.x, event->area.y, event->area.x,
                          event->area.y, event->area.width, event->area.height);
    }
    return FALSE;
}

gboolean prv_configure_event(GtkWidget* widget, GdkEventConfigure*, gpointer) {
    int width = 0, height = 0;
    x11_get_screen_dimensions(&width, &height);
    {
        kb::Lock hold;  // the messaging thread reads the size and the key map
        globals.screen_width = width;
        globals.screen_height = height;
        // Both orientations of the same panel count, because a rotation swaps width and height.
        globals.large_screen =
            (width == 1264 && height == 1680) || (width == 1680 && height == 1264);
        // Unloading and loading stay inside one lock scope, so the messaging thread cannot catch
        // the key map between the two.
        keymap_unload(globals.keymap);
        globals.keymap = keymap_load_language(globals.language);
        // The drawing below dereferences the key map without a test, so a failed load ends the
        // process here.
        if (!globals.keymap) {
            plog_error("def:kb:lang=%s:Failed to load keymap", globals.language);
            exit(2);
        }
    }
    // A pixmap has a fixed size, so a new allocation needs a new one. Its contents start
    // undefined, hence the full white fill before anything else is drawn.
    if (globals.pixmap) g_object_unref(globals.pixmap);
    globals.pixmap =
        gdk_pixmap_new(widget->window, widget->allocation.width, widget->allocation.height, -1);
    gdk_draw_rectangle(globals.pixmap, widget->style->white_gc, TRUE, 0, 0,
                       widget->allocation.width, widget->allocation.height);
    gdk_draw_rectangle(globals.pixmap, widget->style->black_gc, TRUE, 0, 0,
                       widget->allocation.width, globals.keymap->candidate_border);
    keyboard_draw_keyboard(widget, globals.pixmap);
    return TRUE;
}

gboolean prv_visibility_notify_event(GtkWidget*, GdkEventVisibility*, gpointer) {
    ++s_visibility_count;
    return FALSE;
}

// The checks shared by presses and releases; true when the event goes on to the keys.
bool penEventAllowed(int x, int y) {
    if (globals.disabled) {
        KB_DEBUG("def:keyboard_disabled: x=%d y=%d (%s:%s:%d)", x, y);
        return false;
    }
    if (!globals.show) {
        KB_DEBUG("def:keyboard hidden: x=%d y=%d (%s:%s:%d)", x, y);
        return false;
    }
    return true;
}

gboolean prv_button_press_event(GtkWidget* widget, GdkEventButton* event, gpointer) {
    s_visibility_count = 0;
    int x = static_cast<int>(event->x), y = static_cast<int>(event->y);
    if (!penEventAllowed(x, y)) return FALSE;
    plog_info("def:kb:%s:Key pressed", "");
    // Button 2 gets past this test only with multi-touch; other buttons leave s_button_down as it
    // was.
    if (!acceptedButton(event->button)) return FALSE;
    keyboard_pen_down(widget, globals.pixmap, x, y);
    s_button_down = static_cast<int>(event->button);
    return TRUE;
}

gboolean prv_button_release_event(GtkWidget* widget, GdkEventButton* event, gpointer) {
    int x = static_cast<int>(event->x), y = static_cast<int>(event->y);
    if (!penEventAllowed(x, y)) return FALSE;
    plog_info("def:kb:%s:Key released", "");
    if (!acceptedButton(event->button)) return FALSE;
    // Taken before keyboard_pen_up, so that the measured time includes the handling of the key.
    if (g_vexo33_log_mask & PLOG_PERF) x11_set_start_time(kb::nowMs());
    keyboard_pen_up(widget, globals.pixmap, x, y);
    // With button 2 down the value falls from 2 to 1, and the next release brings it to 0.
    // Crossings therefore keep counting until that second release.
    s_button_down = s_button_down > 1 ? 1 : 0;
    return TRUE;
}

gboolean crossing(GtkWidget* widget, GdkEventCrossing* event, bool entering) {
    // A visibility change since the last press or crossing makes this crossing void. With a count
    // of 3, this event resets it to 0 and is dropped, and the next one is judged normally.
    if (s_visibility_count != 0) {
        s_visibility_count = 0;
        return FALSE;
    }
    // Without a button down the pen is merely passing over, so no key may react. A crossing leaves
    // s_button_down alone, which lets a pen that slid out press again when it returns.
    if (!s_button_down) return FALSE;
    int x = static_cast<int>(event->x), y = static_cast<int>(event->y);
    if (globals.disabled) {
        KB_DEBUG("def:keyboard disabled: x=%d y=%d (%s:%s:%d)", x, y);
    } else if (!globals.show) {
        KB_DEBUG("def:keyboard hidden: x=%d y=%d (%s:%s:%d)", x, y);
    } else if (entering) {
        keyboard_pen_down(widget, globals.pixmap, x, y);
    } else {
        keyboard_pen_up(widget, globals.pixmap, x, y);
    }
    return FALSE;
}

gboolean prv_leave_notify_event(GtkWidget* widget, GdkEventCrossing* event, gpointer) {
    return crossing(widget, event, false);
}

gboolean prv_enter_notify_event(GtkWidget* widget, GdkEventCrossing* event, gpointer) {
    return crossing(widget, event, true);
}

}  // namespace

extern "C" void kb_globals_init(void) {
    // Overwrites the pointers without freeing them, so this belongs before anything stores into
    // globals.
    memset(&globals, 0, sizeof globals);
    // Heap copies, because replaceText frees the old text of a field it replaces.
    globals.language = strdup("en_US");
    globals.languages = strdup("en_US");
    globals.repeat_ms_threshold1 = 400;
    globals.repeat_ms_threshold2 = 200;
    globals.repeat_count_threshold2 = 4;
    globals.export_widget_info = 0;
    globals.large_font_enabled = 0;
    globals.large_font_scale = -1.0;
}

extern "C" void args_parse(int argc, char** argv) {
    if (!argv) return;
    // Stops one short of the end: a name in the last position has no value after it.
    for (int i = 0; i + 1 < argc; ++i) {
        if (!argv[i]) continue;
        int32_t* field = nullptr;
        if (strcmp(argv[i], "-repeat_ms_threshold1") == 0) field = &globals.repeat_ms_threshold1;
        if (strcmp(argv[i], "-repeat_ms_threshold2") == 0) field = &globals.repeat_ms_threshold2;
        if (strcmp(argv[i], "-repeat_count_threshold2") == 0)
            field = &globals.repeat_count_threshold2;
        // The increment steps over the value, so it is not read as a name. "-repeat_ms_threshold1
        // 600" stores 600; text that is not a number gives 0 from atoi.
        if (field && argv[i + 1]) *field = atoi(argv[++i]);
    }
}

extern "C" int kb_main(void) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    // Keeps the input focus with the application being typed into.
    gtk_window_set_accept_focus(GTK_WINDOW(window), FALSE);
    globals.window = window;
    win_set_window_title(3);
    GtkWidget* box = gtk_vbox_new(FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window), box);
    GtkWidget* area = gtk_drawing_area_new();
    globals.drawing_area = area;
    gtk_box_pack_start(GTK_BOX(box), area, TRUE, TRUE, 0);
    gtk_widget_set_size_request(area, gdk_screen_width(), kb::keymapTotalHeight());
    g_signal_connect(area, "expose-event", G_CALLBACK(prv_expose_event), nullptr);
    g_signal_connect(area, "configure-event", G_CALLBACK(prv_configure_event), nullptr);
    g_signal_connect(area, "visibility-notify-event", G_CALLBACK(prv_visibility_notify_event),
                     nullptr);
    g_signal_connect(area, "button-press-event", G_CALLBACK(prv_button_press_event), nullptr);
    g_signal_connect(area, "button-release-event", G_CALLBACK(prv_button_release_event), nullptr);
    g_signal_connect(area, "leave-notify-event", G_CALLBACK(prv_leave_notify_event), nullptr);
    g_signal_connect(area, "enter-notify-event", G_CALLBACK(prv_enter_notify_event), nullptr);
    // GTK requires the event mask to be set before the widget is realized, thus ahead of the show
    // call.
    gtk_widget_set_events(area, GDK_EXPOSURE_MASK | GDK_POINTER_MOTION_MASK |
                                    GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                    GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK);
    // Showing realizes the area and brings its first configure event, so the handlers and
    // globals.drawing_area must be in place by now.
    gtk_widget_show_all(window);
    globals.ext_window = nullptr;
    globals.ext_drawing_area = nullptr;
    return 0;
}
