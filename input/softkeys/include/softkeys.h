/* The on-screen keyboard library: global state, key maps, drawing and pen input, the input
 * buffer, languages and settings, the candidate bar, X11 key injection, the screen-reader query
 * and the messaging service "com.vexo33.keyboard". */
#ifndef SOFTKEYS_H
#define SOFTKEYS_H

#include <X11/Xlib.h>
#include <cjson/cJSON.h>
#include <gtk/gtk.h>
#include <pthread.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One key of a layout. Keys are found by pointer identity: a record never moves while its key
 * map is loaded. */
typedef struct KbKey {
    char* label;
    char* press;
    char* value;
    char* key_language;
    char* font;
    char* alt_font;
    int32_t x, y, width, height;
    int32_t modifier;
    int32_t hold;
    int32_t offset_y, alt_offset_y;
} KbKey;

/* One keyboard page or overlay. */
typedef struct KbLayout {
    uint32_t type;
    int32_t diacritical;
    char* font;
    KbKey* keys;
    int32_t key_count;
    char* layout_language;
} KbLayout;

/* The key map of one language and screen size. */
typedef struct KbKeymap {
    char* keyboard_language;
    int32_t supports_caps;
    double large_font_scale;
    char* candidate_font;
    int32_t candidate_border;
    int32_t candidate_separation;
    int32_t candidate_height;
    int32_t can_scroll;
    int32_t can_expand;
    int32_t keyboard_height;
    int32_t x_gap;
    int32_t y_gap;
    KbLayout** layouts;
    int32_t layout_count;
    int32_t portrait_height;
    int32_t landscape_height;
    int32_t key_border_thickness;
    int32_t key_bottom_border_thickness;
    int32_t ui_direction;
} KbKeymap;

/* Key states (`id`). */
enum {
    KB_ID_HIDDEN = 0,
    KB_ID_LOWER = 16,
    KB_ID_SHIFT = 32,
    KB_ID_CAPS = 64,
    KB_ID_SYMBOLS1 = 128,
    KB_ID_SYMBOLS2 = 256,
    KB_ID_NUMPAD = 16384,
    KB_ID_ALT = 524288,
    KB_ID_ALT_SHIFT = 1048576,
    KB_ID_ALT_CAPS = 2097152,
    KB_ID_WEB_SYMBOLS1 = 33554432,
    KB_ID_WEB_SYMBOLS2 = 67108864
};

/* The layout type of a diacritical row. */
#define KB_LAYOUT_DIACRITICAL 8192u

/* The keyboard's global state; one per process. */
typedef struct KbGlobals {
    KbKeymap* keymap;
    Display* display;
    int32_t id;
    int32_t lang;
    int32_t show;
    char* appID;
    int32_t flags;
    int32_t diacriticalId;
    int32_t diacritical_armed;
    int32_t disabled;
    int32_t display_only_state;
    int32_t web;
    int32_t screen_width, screen_height;
    int32_t large_screen;
    unsigned char large_font_enabled;
    double large_font_scale;
    int32_t repeat_ms_threshold1;
    int32_t repeat_ms_threshold2;
    int32_t repeat_count_threshold2;
    int32_t log_candidate_selected;
    char* language;
    char* languages;
    GtkWidget* window;
    GtkWidget* drawing_area;
    GdkPixmap* pixmap;
    GtkWidget* ext_window;
    GtkWidget* ext_drawing_area;
    int32_t export_widget_info;
    cJSON* candidate_area_widgets;
    cJSON* keyboard_layout_widgets;
} KbGlobals;

extern KbGlobals globals;
/* The one process-wide mutex; recursive. */
extern pthread_mutex_t g_mutex;
/* Defined by the keyboard process: non-zero when a second contact may press keys. */
extern int g_is_multitouch_supported __attribute__((weak));

/* Start-up and window. */
void kb_globals_init(void);
void args_parse(int argc, char** argv);
int kb_main(void);

/* Key maps. */
int keymap_exists(const char* language);
KbKeymap* keymap_load_language(const char* language);
KbKeymap* keymap_load_file(const char* path);
int keymap_unload(KbKeymap* keymap);
int gzip_inflate_file(const char* source, const char* destination);

/* Drawing and pen input. */
void keyboard_draw_keyboard(GtkWidget* widget, GdkPixmap* pixmap);
KbKey* keyboard_get_key(int x, int y);
void keyboard_pen_down(GtkWidget* widget, GdkPixmap* pixmap, int x, int y);
void keyboard_pen_up(GtkWidget* widget, GdkPixmap* pixmap, int x, int y);
void keyboard_pen_move(GtkWidget* widget, GdkPixmap* pixmap, int x, int y);
void keyboard_reset(void);
void gettext_init(void);

/* One row of a spoken-label table. */
typedef struct KbSpokenText {
    char value[64];
    char message_id[64];
} KbSpokenText;
extern const KbSpokenText SPECIAL_KEY_SPOKEN_TEXT_TABLE_WO_PREFIX[3];
extern const KbSpokenText SPECIAL_KEY_SPOKEN_TEXT_TABLE[15];
const char* prv_get_text_from_spoken_table(const KbSpokenText* table, int rows, const char* value);
int add_spoken_text_to_widget(cJSON* accessibility, const char* value);
PangoAttrList* get_pango_attr_list_for_language(const char* language);

/* Input buffer, languages and settings. */
#define KB_INPUT_MAX 60
int input_reset(void);
int input_update(const char* text, int n);
int input_add_character(gunichar c);
int input_add_string(const char* text);
int input_delete_character(int n);
int input_word_delete_length(void);
void get_last_char_from_input(char* out);
int input_load_language(const char* language);
/* The buffered characters, oldest first, and their number (for the host and tests). */
int input_get_buffer(gunichar* out, int size);

int lang_is_enabled(const char* language, const char* list);
int lang_set_language(const char* language);
int lang_set_languages(const char* list);
int lang_set_language_key(void);
int lang_next_language(void);

void config_read_settings(const char* path);
void config_save_settings(const char* path);
void config_update_settings(const char* path);

/* Candidate bar. */
#define KB_MAX_CANDIDATES 500
int candidate_load_language(const char* language);
int candidate_unload(void);
int candidate_open(int flags);
int candidate_close(void);
int candidate_set_surround(const char* text, int cursor);
void candidate_get_preedit(char* buffer, size_t size);
int candidate_key_press(int code);
int candidate_user_selection(int index);
int candidate_get_selection_index(int x, int y);
int candidate_load_list(char** texts, int count);
int candidate_unload_list(void);
int candidate_calculate_widths(PangoFontDescription* font, PangoAttrList* attributes);
int candidate_measure_and_position(int start, int forward);
void candidate_draw_candidate_list(GtkWidget* widget, GdkPixmap* pixmap);
void candidate_clear_candidate_list(GtkWidget* widget, GdkPixmap* pixmap);
void candidate_clear_candidate_list_full(GtkWidget* widget, GdkPixmap* pixmap);
void candidate_clear_candidate_list_full_no_invalidate(GtkWidget* widget, GdkPixmap* pixmap);
int candidate_handle_event(GtkWidget* widget, GdkPixmap* pixmap, int x, int y, int select);

/* What the candidate bar shows: for the host and tests. */
typedef struct KbCandidateView {
    int count;
    int first;
    int last;
    int more_left;
    int more_right;
    const char* const* texts;
    const int* widths;
    const int* xs;
    int refresh_pending; /* a key press's refresh is due; draws are skipped until it runs */
} KbCandidateView;
void candidate_get_view(KbCandidateView* view);

int ext_cand_open(char** texts, int count, int* widths);
int ext_cand_close(void);
int ext_cand_is_open(void);
int ext_cand_can_page_up(void);
int ext_cand_can_page_down(void);
int ext_cand_page_up(void);
int ext_cand_page_down(void);

/* The operations handed to the prediction plug-in, in this order. */
typedef struct KbPredictorOps {
    int (*commit)(const char* text);
    int (*delete_text)(int before, int after);
    int (*replace)(int before, int after, const char* text);
    int (*set_preedit)(const char* text, int cursor);
    int (*get_surround)(void);
} KbPredictorOps;

/* The object a prediction plug-in's `load` returns: eleven entry points, then user data. */
typedef struct KbPredictor {
    int (*unload)(void* data);
    int (*open)(int flags, void* data);
    int (*close)(void* data);
    int (*set_surround)(const char* text, int cursor, void* data);
    int (*get_preedit)(char* buffer, size_t size, void* data);
    int (*key_press)(int code, void* data);
    int (*select)(int index, void* data);
    int (*get_candidates)(char** list, int* count, void* data);
    void* spare[3];
    void* data;
} KbPredictor;

/* X11 key injection and window hints. */
void x11_init(void);
void x11_send_key(unsigned long keysym, unsigned int state);
void x11_sync(void);
void x11_get_screen_dimensions(int* width, int* height);
void x11_set_start_time(long long milliseconds);
int win_set_window_title(int visibility);
int transform_char(char* character, gunichar key);

/* Screen reader and reading statistics. */
int ipc_readingstreams_send_event(int changed, const char* language);
int ipc_readingstreams_send_display_kb_event(const char* language);
int ipc_readingstreams_send_switch_kb_event(const char* language);
int ipc_handle_language_set_event(const char* language);

/* Messaging service. */
#define KB_SERVICE_NAME "com.vexo33.keyboard"
#define KB_SETTINGS_FILE "/var/local/system/keyboard.conf"
void ipc_init(void);
int ipc_get_surround(void);
int ipc_set_preedit_string(const char* text, int cursor);
int ipc_commit(const char* text);
int ipc_delete(int before, int after);
int ipc_replace(int before, int after, const char* text);
int ipc_send_globe_button_press_event(void);

#ifdef __cplusplus
}
#endif

#endif /* SOFTKEYS_H */
