// The candidate bar: the prediction plug-in "libpredictor.so", the candidate list with its
// measuring, paging and positioning, drawing, touches and the 450 ms refresh.
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

#include "kb_internal.h"
#include "kb_timers.h"

namespace {

struct CandidateList {
    char* texts[KB_MAX_CANDIDATES] = {};
    int widths[KB_MAX_CANDIDATES] = {};
    int xs[KB_MAX_CANDIDATES] = {};
    int count = 0;
    int first = 0;
    int last = -1;
    int moreLeft = 0;
    int moreRight = 0;
    guint refreshTimer = 0;
};

CandidateList s_list;
void* s_library = nullptr;
KbPredictor* (*s_load)(KbPredictorOps*) = nullptr;
KbPredictorOps* s_ops = nullptr;
KbPredictor* s_predictor = nullptr;  // read by the messaging thread under g_mutex
cJSON* s_candidate_area_widgets = nullptr;

// Drops the published candidate widgets (and a local array that differs from them) under
// g_mutex.
void prv_clear_candidate_area_widgets() {
    kb::clearWidgets(&globals.candidate_area_widgets, &s_candidate_area_widgets,
                     "prv_clear_candidate_area_widgets", "candidate_area_widgets");
}

const char* const kImages = "/usr/share/keyboard/images/";

int barWidth() {
    if (globals.drawing_area) return globals.drawing_area->allocation.width;
    return globals.screen_width;
}
int ch() {
    return globals.keymap ? globals.keymap->candidate_height : 0;
}
int sep() {
    return globals.keymap ? globals.keymap->candidate_separation : 0;
}
bool flagsOn() {
    return (globals.flags & 1) != 0;
}
bool paging() {
    return s_list.moreLeft || s_list.moreRight;
}
bool isImage(const char* text) {
    return text && strlen(text) > 7 && strncmp(text, "file://", 7) == 0;
}

// The width for candidates with both paging buttons.
int areaWithButtons() {
    bool expand = globals.keymap && globals.keymap->can_expand;
    return barWidth() - (expand ? 3 : 2) * ch() - 1;
}
int leftOffset() {
    return paging() ? ch() + 1 : 0;
}
int availableWidth() {
    return paging() ? areaWithButtons() : barWidth();
}

PangoContext* measureContext() {
    static PangoContext* context =
        pango_font_map_create_context(pango_cairo_font_map_get_default());
    return context;
}

// Lays a candidate text out; shrinks it to 95% of limit when it is at least that wide.
PangoLayout* layoutText(PangoContext* context, const char* text, PangoFontDescription* font,
                        PangoAttrList* attributes, int limit, int* width, int* height) {
    PangoLayout* layout = pango_layout_new(context);
    PangoAttrList* attrs = attributes ? pango_attr_list_copy(attributes) : pango_attr_list_new();
    pango_layout_set_attributes(layout, attrs);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, text, -1);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    if (limit > 0 && logical.width >= limit) {
        double scale = 0.95 * limit / logical.width;
        KB_DEBUG("def:resize candidate: area_width=%d cand_width=%d scale=%f (%s:%s:%d)", limit,
                 logical.width, scale);
        PangoAttrList* scaled = pango_attr_list_copy(attrs);
        pango_attr_list_insert(scaled, pango_attr_scale_new(scale));
        pango_layout_set_attributes(layout, scaled);
        pango_attr_list_unref(scaled);
        pango_layout_get_pixel_extents(layout, nullptr, &logical);
    }
    pango_attr_list_unref(attrs);
    *width = logical.width;
    *height = logical.height;
    return layout;
}

PangoFontDescription* candidateFont() {
    PangoFontDescription* font =
        pango_font_description_from_string(globals.keymap ? globals.keymap->candidate_font : "");
    if (globals.large_font_enabled) pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
    return font;
}

void fill(GdkPixmap* pixmap, bool black, int x, int y, int w, int h) {
    cairo_t* cr = gdk_cairo_create(pixmap);
    cairo_set_source_rgb(cr, black ? 0 : 1, black ? 0 : 1, black ? 0 : 1);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
    cairo_destroy(cr);
}

void prv_get_candidates() {
    if (!s_predictor || !s_predictor->get_candidates) return;
    int count = KB_MAX_CANDIDATES;
    char* list[KB_MAX_CANDIDATES] = {};
    {
        kb::Lock hold;  // the preedit getter reads the plug-in's state on the messaging thread
        s_predictor->get_candidates(list, &count, s_predictor->data);
    }
    candidate_load_list(list, count);
    PangoFontDescription* font = candidateFont();
    PangoAttrList* attrs = get_pango_attr_list_for_language(
        globals.keymap ? globals.keymap->keyboard_language : nullptr);
    candidate_calculate_widths(font, attrs);
    pango_attr_list_unref(attrs);
    pango_font_description_free(font);
    candidate_measure_and_position(0, 1);
}

gboolean prv_candidate_refresh_timer(gpointer) {
    s_list.refreshTimer = 0;
    if (flagsOn()) {
        prv_get_candidates();
        candidate_draw_candidate_list(globals.drawing_area, globals.pixmap);
    }
    return FALSE;
}

void queueRedraw(GtkWidget* widget, int x, int y, int w, int h) {
    if (widget && widget->window) gtk_widget_queue_draw_area(widget, x, y, w, h);
}

void prv_draw_button(GtkWidget* widget, GdkPixmap* pixmap, int x, const char* name,
                     const char* image, bool enabled, bool pressed, bool half) {
    int W = barWidth(), border = globals.keymap->candidate_border;
    int width = half ? (W - ch()) / 2 : ch(), height = ch() - border;
    if (s_candidate_area_widgets) {
        cJSON* widget_ =
            kb::makeWidget(name, name, enabled, pressed, 0, x, width, ch(), false, "candidate");
        if (!widget_) {
            plog_error(
                "def:kb:top=%d, left=%d, width=%d, height=%d:Could not create candidate cjson "
                "object.",
                0, x, width, ch());
        } else {
            add_spoken_text_to_widget(cJSON_GetObjectItem(widget_, "accessibility_data"), name);
            cJSON_AddItemToArray(s_candidate_area_widgets, widget_);
        }
    }
    fill(pixmap, pressed, x, border, width, height);
    std::string path = std::string(kImages) + image;
    if (kb::fileExists(path)) {
        if (GdkPixbuf* picture = kb::loadImage(path.c_str())) {
            kb::drawImageCentred(pixmap, picture, x, border, width, height);
            g_object_unref(picture);
        }
    }
    if (x > 0) fill(pixmap, true, x, border + 4, 2, height - 8);
    if (x + width < W) fill(pixmap, true, x + width - 2, border + 4, 2, height - 8);
    if (pressed && widget && widget->window) {
        gdk_draw_drawable(widget->window, widget->style->fg_gc[GTK_STATE_NORMAL], pixmap, x, border,
                          x, border, width, height);
    } else {
        queueRedraw(widget, x, border, width, height);
    }
}

void drawCandidate(GdkPixmap* pixmap, int i) {
    const char* text = s_list.texts[i];
    int x = s_list.xs[i], w = s_list.widths[i];
    if (isImage(text)) {
        if (GdkPixbuf* image = kb::loadImage(text + 7)) {
            int iw = gdk_pixbuf_get_width(image), ih = gdk_pixbuf_get_height(image);
            gdk_draw_pixbuf(pixmap, nullptr, image, 0, 0, x + (w - iw) / 2, (ch() - ih) / 2, iw, ih,
                            GDK_RGB_DITHER_NONE, 0, 0);
            g_object_unref(image);
        }
    } else {
        cairo_t* cr = gdk_cairo_create(pixmap);
        PangoFontDescription* font = candidateFont();
        const char* language = globals.keymap ? globals.keymap->keyboard_language : nullptr;
        PangoAttrList* attrs = get_pango_attr_list_for_language(language);
        int tw = 0, th = 0;
        PangoLayout* layout = layoutText(pango_cairo_create_context(cr), text, font, attrs,
                                         availableWidth(), &tw, &th);
        pango_attr_list_unref(attrs);
        pango_font_description_free(font);
        int y = (ch() - th) / 2;
        const char* lang = language ? language : "null";
        for (const char* indic : {"hi", "gu", "mr", "ta", "ml"}) {
            if (strcmp(lang, indic) != 0) continue;
            int border = globals.keymap->candidate_border;
            y = border + (ch() - border - th) / 2;
            if (y < border)
                plog_error(
                    "def:kb:text=%s, candidate_height=%d, top=%d, ink_rect.height=%d:Character "
                    "doesn't fit the candidate field",
                    text, ch(), y, th);
        }
        KB_DEBUG("def:draw candidates: lang=%s, x=%d, y=%d, w=%d, h=%d (%s:%s:%d)", lang, x, y, tw,
                 th);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_move_to(cr, x + (w - tw) / 2, y);
        pango_cairo_update_layout(cr, layout);
        pango_cairo_show_layout(cr, layout);
        g_object_unref(pango_layout_get_context(layout));
        g_object_unref(layout);
        cairo_destroy(cr);
    }
    if (!s_candidate_area_widgets) return;
    char name[41];
    snprintf(name, sizeof name, "c_%d", i);
    std::string value = text ? text : "";
    if (isImage(text)) {
        std::string file = value.substr(value.rfind('/') + 1);
        file = file.substr(0, file.rfind('.'));
        if (!file.empty() && file.size() <= 39) value = file;
    }
    cJSON* widget =
        kb::makeWidget(name, value.c_str(), true, false, 0, x, w, ch(), false, "candidate");
    if (widget) cJSON_AddItemToArray(s_candidate_area_widgets, widget);
}

void pageButtons(GtkWidget* widget, GdkPixmap* pixmap) {
    int W = barWidth();
    if (ext_cand_is_open()) {
        int half = (W - ch()) / 2;
        bool up = ext_cand_can_page_up(), down = ext_cand_can_page_down();
        prv_draw_button(widget, pixmap, 0, "!!page_up",
                        up ? "upPageButtonEnabled.png" : "upPageButtonDisabled.png", up, false,
                        true);
        prv_draw_button(widget, pixmap, half, "!!page_down",
                        down ? "downPageButtonEnabled.png" : "downPageButtonDisabled.png", down,
                        false, true);
        prv_draw_button(widget, pixmap, W - ch(), "!!page_shrink", "shrinkCandidatesButton.png",
                        true, false, false);
        return;
    }
    if (s_list.count == 0 || !paging()) return;
    bool left = s_list.moreLeft, right = s_list.moreRight;
    prv_draw_button(widget, pixmap, 0, "!!page_left",
                    left ? "leftPageButtonEnabled.png" : "leftPageButtonDisabled.png", left, false,
                    false);
    prv_draw_button(widget, pixmap, leftOffset() + availableWidth(), "!!page_right",
                    right ? "rightPageButtonEnabled.png" : "rightPageButtonDisabled.png", right,
                    false, false);
    if (globals.keymap->can_expand)
        prv_draw_button(widget, pixmap, W - ch(), "!!page_expand", "expandCandidatesButton.png",
                        true, false, false);
}

void pageAndRedraw(GtkWidget* widget, GdkPixmap* pixmap, bool forward) {
    if (forward)
        candidate_measure_and_position(s_list.last + 1, 1);
    else
        candidate_measure_and_position(s_list.first - 1, 0);
    candidate_draw_candidate_list(widget, pixmap);
}

void pressPagingButton(GtkWidget* widget, GdkPixmap* pixmap, int x, const char* name,
                       const char* image) {
    prv_draw_button(widget, pixmap, x, name, image, true, true, false);
    if (globals.display) XFlush(globals.display);
    gdk_flush();
    g_usleep(200 * 1000);
}

int handleExtendedTouch(GtkWidget* widget, GdkPixmap* pixmap, int x) {
    int W = barWidth();
    if (x > W - ch()) {
        prv_draw_button(widget, pixmap, W - ch(), "!!page_shrink",
                        "shrinkCandidatesButtonPressed.png", true, true, false);
        ext_cand_close();
    } else if (x < (W - ch()) / 2) {
        if (ext_cand_can_page_up()) {
            prv_draw_button(widget, pixmap, 0, "!!page_up", "upPageButtonPressed.png", true, true,
                            true);
            ext_cand_page_up();
        }
    } else if (ext_cand_can_page_down()) {
        prv_draw_button(widget, pixmap, (W - ch()) / 2, "!!page_down", "downPageButtonPressed.png",
                        true, true, true);
        ext_cand_page_down();
    }
    candidate_draw_candidate_list(widget, pixmap);
    return 1;
}

}  // namespace

namespace kb {

void candidateCloseExtAndRedraw() {
    if (ext_cand_is_open()) {
        ext_cand_close();
        candidate_draw_candidate_list(globals.drawing_area, globals.pixmap);
    }
}

bool candidateFlagsOn() {
    return flagsOn();
}

void cancelCandidateRefresh() {
    if (!s_list.refreshTimer) return;
    g_source_remove(s_list.refreshTimer);
    s_list.refreshTimer = 0;
}

}  // namespace kb

extern "C" int candidate_load_language(const char* language) {
    if (!language) return -1;
    if (s_library) {
        kb::candidateCloseExtAndRedraw();
        candidate_unload();
    }
    if (!kb::languageCodeIsSafe(language)) return -1;
    std::string path;
    if (!kb::formatPath(path, "/usr/share/keyboard/%s/libpredictor.so", language)) return -1;
    void* library = dlopen(kb::devicePath(path).c_str(), RTLD_LAZY);
    if (!library) return -1;
    auto load = reinterpret_cast<KbPredictor* (*)(KbPredictorOps*)>(dlsym(library, "load"));
    if (!load) {
        plog_error("def:kb:symbol=%s,filename=%s:Failed to find symbol", "load", path.c_str());
        dlclose(library);
        return -1;
    }
    auto* ops = new KbPredictorOps{ipc_commit, ipc_delete, ipc_replace, ipc_set_preedit_string,
                                   ipc_get_surround};
    KbPredictor* predictor = load(ops);
    if (!predictor) {
        delete ops;
        dlclose(library);
        return -1;
    }
    {
        kb::Lock hold;
        s_library = library;
        s_load = load;
        s_ops = ops;
        s_predictor = predictor;
    }
    ipc_get_surround();
    return 0;
}

extern "C" int candidate_unload(void) {
    kb::cancelCandidateRefresh();
    if (!s_library) return -1;
    kb::Lock hold;
    if (s_predictor && s_predictor->unload) s_predictor->unload(s_predictor->data);
    s_predictor = nullptr;
    if (s_ops) s_ops->set_preedit("", 0);
    delete s_ops;
    s_ops = nullptr;
    dlclose(s_library);
    s_library = nullptr;
    s_load = nullptr;
    candidate_unload_list();
    return 0;
}

extern "C" int candidate_open(int flags) {
    if (!s_predictor || !(flags & 1)) return -1;
    kb::candidateCloseExtAndRedraw();
    if (s_predictor->open) {
        kb::Lock hold;
        s_predictor->open(flags, s_predictor->data);
    }
    prv_get_candidates();
    return 0;
}

extern "C" int candidate_close(void) {
    kb::cancelCandidateRefresh();
    if (!s_predictor || !flagsOn()) return -1;
    kb::candidateCloseExtAndRedraw();
    if (s_predictor->close) {
        kb::Lock hold;
        s_predictor->close(s_predictor->data);
    }
    candidate_unload_list();
    return 0;
}

extern "C" int candidate_set_surround(const char* text, int cursor) {
    if (!s_predictor || !flagsOn() || !text) return -1;
    kb::PerfMark perf;
    if (s_predictor->set_surround) {
        kb::Lock hold;
        s_predictor->set_surround(text, cursor, s_predictor->data);
    }
    prv_get_candidates();
    perf.mark("candidate_set_surround");
    return 0;
}

extern "C" void candidate_get_preedit(char* buffer, size_t size) {
    if (!buffer || size == 0) return;
    buffer[0] = '\0';
    kb::Lock hold;
    if (flagsOn() && s_predictor && s_predictor->get_preedit) {
        s_predictor->get_preedit(buffer, size, s_predictor->data);
        buffer[size - 1] = '\0';
    }
}

extern "C" int candidate_key_press(int code) {
    if (!s_predictor) return 0;
    kb::candidateCloseExtAndRedraw();
    if (s_list.refreshTimer) {
        kb::cancelCandidateRefresh();
    } else if (code == 8) {
        candidate_clear_candidate_list(globals.drawing_area, globals.pixmap);
    }
    s_list.refreshTimer = kb::addTimeout(450, prv_candidate_refresh_timer, nullptr);
    if (!flagsOn() || !s_predictor->key_press) return 0;
    kb::PerfMark perf;
    int result;
    {
        kb::Lock hold;
        result = s_predictor->key_press(code, s_predictor->data);
    }
    perf.mark("candidate_key_press");
    return result;
}

extern "C" int candidate_user_selection(int index) {
    if (!flagsOn() || !s_predictor) return -1;
    ++globals.log_candidate_selected;
    if (s_predictor->select) {
        kb::Lock hold;
        s_predictor->select(index, s_predictor->data);
    }
    prv_get_candidates();
    if (ext_cand_is_open()) ext_cand_close();
    candidate_draw_candidate_list(globals.drawing_area, globals.pixmap);
    return 0;
}

extern "C" int candidate_get_selection_index(int x, int) {
    int half = sep() / 2;
    for (int i = s_list.first; i >= 0 && i <= s_list.last && i < s_list.count; ++i) {
        if (x >= s_list.xs[i] - half && x < s_list.xs[i] + s_list.widths[i] + half) return i;
    }
    return -1;
}

extern "C" int candidate_load_list(char** texts, int count) {
    if (!texts || count < 0) count = 0;
    if (count > KB_MAX_CANDIDATES) count = KB_MAX_CANDIDATES;
    for (int i = 0; i < count; ++i) s_list.texts[i] = texts[i];
    s_list.count = count;
    s_list.first = 0;
    s_list.last = -1;
    return count;
}

extern "C" int candidate_unload_list(void) {
    s_list.count = 0;
    s_list.first = 0;
    s_list.last = -1;
    s_list.moreLeft = s_list.moreRight = 0;
    return 0;
}

extern "C" int candidate_calculate_widths(PangoFontDescription* font, PangoAttrList* attributes) {
    int limit = areaWithButtons();
    for (int i = 0; i < s_list.count; ++i) {
        const char* text = s_list.texts[i] ? s_list.texts[i] : "";
        int width = 0, height = 0;
        if (isImage(text)) {
            GdkPixbuf* image = kb::loadImage(text + 7);
            width = image ? gdk_pixbuf_get_width(image) : 0;
            if (image) g_object_unref(image);
        } else if (font) {
            g_object_unref(
                layoutText(measureContext(), text, font, attributes, limit, &width, &height));
        }
        s_list.widths[i] = width;
        s_list.xs[i] = 0;
    }
    return 0;
}

extern "C" int candidate_measure_and_position(int start, int forward) {
    int n = s_list.count;
    if (n == 0 || !globals.keymap) {
        s_list.first = 0;
        s_list.last = -1;
        s_list.moreLeft = s_list.moreRight = 0;
        return 0;
    }
    if (start < 0) start = 0;
    if (start >= n) start = n - 1;
    bool scroll = globals.keymap->can_scroll;
    int W = barWidth(), B = scroll ? areaWithButtons() : W;
    int A = (!scroll || (forward && start == 0) || (!forward && start == n - 1)) ? W : B;
    int leftA = A, leftB = B, e = start, lastA = start;
    bool bOpen = true;
    int step = forward ? 1 : -1;
    for (int i = start; i >= 0 && i < n; i += step) {
        int cost = s_list.widths[i] + sep();
        if (i != start && cost > leftA) break;
        leftA -= cost;
        lastA = i;
        if (bOpen && (i == start || cost <= leftB)) {
            leftB -= cost;
            e = i;
        } else {
            bOpen = false;
        }
    }
    int spare;
    if (forward) {
        s_list.first = start;
        bool remain = lastA < n - 1;
        s_list.last = remain ? e : n - 1;
        spare = remain ? leftB : leftA;
    } else {
        s_list.last = start;
        s_list.first = lastA == 0 ? 0 : e;
        spare = lastA == 0 ? leftA : leftB;
    }
    if (spare < 0) spare = 0;
    int left = scroll && s_list.first > 0, right = scroll && s_list.last + 1 < n;
    bool rtl = globals.keymap->ui_direction == 1;
    s_list.moreLeft = rtl ? right : left;
    s_list.moreRight = rtl ? left : right;
    int extra = spare / (s_list.last - s_list.first + 1);
    int gap = extra + sep();
    if (!rtl) {
        int x = leftOffset() + gap / 2;
        for (int i = s_list.first; i <= s_list.last; ++i) {
            s_list.xs[i] = x;
            x += s_list.widths[i] + gap;
        }
    } else {
        int x = leftOffset() + availableWidth() - gap / 2;
        for (int i = s_list.first; i <= s_list.last; ++i) {
            s_list.xs[i] = x - s_list.widths[i];
            x = s_list.xs[i] - gap;
        }
    }
    return 0;
}

extern "C" void candidate_draw_candidate_list(GtkWidget* widget, GdkPixmap* pixmap) {
    if (!widget || !pixmap || !globals.keymap || s_list.refreshTimer) return;
    kb::PerfMark perf;
    int W = barWidth(), border = globals.keymap->candidate_border;
    fill(pixmap, false, 0, border, W, ch() - border);
    kb::beginWidgets(&s_candidate_area_widgets,
                     {"prv_draw_candidate_list", "Could not create s_candidate_area_widgets.",
                      prv_clear_candidate_area_widgets});
    pageButtons(widget, pixmap);
    if (!ext_cand_is_open()) {
        for (int i = s_list.first; i >= 0 && i <= s_list.last && i < s_list.count; ++i)
            drawCandidate(pixmap, i);
    }
    if (globals.export_widget_info && s_candidate_area_widgets) {
        kb::publishWidgets(&globals.candidate_area_widgets, s_candidate_area_widgets);
    }
    queueRedraw(widget, 0, 0, W, widget->allocation.height - globals.keymap->keyboard_height);
    perf.mark("candidate_draw_candidate_list");
}

extern "C" void candidate_clear_candidate_list(GtkWidget* widget, GdkPixmap* pixmap) {
    if (!widget || !pixmap || !globals.keymap) return;
    int border = globals.keymap->candidate_border;
    fill(pixmap, false, leftOffset(), border, availableWidth(), ch() - border);
    prv_clear_candidate_area_widgets();
    queueRedraw(widget, 0, 0, barWidth(), ch());
}

extern "C" void candidate_clear_candidate_list_full_no_invalidate(GtkWidget* widget,
                                                                  GdkPixmap* pixmap) {
    if (!widget || !pixmap || !globals.keymap) return;
    int border = globals.keymap->candidate_border;
    fill(pixmap, false, 0, border, barWidth(), ch() - border);
    prv_clear_candidate_area_widgets();
}

extern "C" void candidate_clear_candidate_list_full(GtkWidget* widget, GdkPixmap* pixmap) {
    candidate_clear_candidate_list_full_no_invalidate(widget, pixmap);
    queueRedraw(widget, 0, 0, barWidth(), ch());
}

extern "C" int candidate_handle_event(GtkWidget* widget, GdkPixmap* pixmap, int x, int y,
                                      int select) {
    if (!s_predictor || !s_ops || !globals.keymap || y > ch() || s_list.count == 0) return 0;
    if (ext_cand_is_open()) return handleExtendedTouch(widget, pixmap, x);
    int W = barWidth(), L = leftOffset(), A = availableWidth();
    int E = (globals.keymap->can_expand && paging()) ? W - ch() : W;
    bool rtl = globals.keymap->ui_direction == 1;
    if (x < L) {
        if (!s_list.moreLeft) return 1;
        pressPagingButton(widget, pixmap, 0, "!!page_left", "leftPageButtonPressed.png");
        pageAndRedraw(widget, pixmap, rtl);
        return 1;
    }
    if (x > E) {
        prv_draw_button(widget, pixmap, W - ch(), "!!page_expand",
                        "expandCandidatesButtonPressed.png", true, true, false);
        if (ext_cand_is_open())
            ext_cand_close();
        else
            ext_cand_open(s_list.texts, s_list.count, s_list.widths);
        candidate_draw_candidate_list(widget, pixmap);
        return 1;
    }
    if (x <= L + A) {
        if (!select) return 0;
        int index = candidate_get_selection_index(x, y);
        if (index < 0) return 0;
        candidate_user_selection(index);
        return 1;
    }
    if (!s_list.moreRight) return 1;
    pressPagingButton(widget, pixmap, L + A, "!!page_right", "rightPageButtonPressed.png");
    pageAndRedraw(widget, pixmap, !rtl);
    return 1;
}

extern "C" void candidate_get_view(KbCandidateView* view) {
    if (!view) return;
    view->count = s_list.count;
    view->first = s_list.first;
    view->last = s_list.last;
    view->more_left = s_list.moreLeft;
    view->more_right = s_list.moreRight;
    view->texts = s_list.texts;
    view->widths = s_list.widths;
    view->xs = s_list.xs;
    view->refresh_pending = s_list.refreshTimer != 0;
}
