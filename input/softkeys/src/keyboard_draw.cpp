// Drawing of the key area: layouts visible for the key state, keys with text or image labels,
// the diacritical row, the key widget descriptions with spoken labels, and hit tests.
#include <libintl.h>
#include <locale.h>

#include <cstdlib>
#include <cstring>

#include "keyboard_state.h"

extern "C" {
// Paints the key area into the shared pixmap and finds the key under a point.
// keyboard_draw_keyboard walks the layouts of the key map, draws the active ones key by key and
// records the extents they cover. keyboard_get_key uses those extents for touches in the margins,
// so its results there depend on an earlier draw. While widgets are exported, the same walk fills
// a JSON array that is then swapped into globals under g_mutex. keyboardUpdateKey repaints a
// single key between full draws, at once or after a short delay.
const KbSpokenText SPECIAL_KEY_SPOKEN_TEXT_TABLE_WO_PREFIX[3] = {
    {" ", "space.key.label.spoken"},
    {"\xEF\xBC\x8D", "enter.key.label.spoken"},
    {"\xE2\x98\xBA", "smiling.face.key.label.spoken"}};
// Values are listed without the "!!" they carry in the key map; add_spoken_text_to_widget strips
// it before the lookup. The row counts 15 and 3 are written out at the lookups, so a new row needs
// those changed as well.
const KbSpokenText SPECIAL_KEY_SPOKEN_TEXT_TABLE[15] = {{"page_left", "page.left.label.spoken"},
                                                        {"page_right", "page.right.label.spoken"},
                                                        {"page_expand", "page.expand.label.spoken"},
                                                        {"page_shrink", "page.shrink.label.spoken"},
                                                        {"page_up", "page.up.label.spoken"},
                                                        {"page_down", "page.down.label.spoken"},
                                                        {"lower", "lower.key.label.spoken"},
                                                        {"123", "symbols.first.key.label.spoken"},
                                                        {"prev", "symbols.first.label.spoken"},
                                                        {"next", "symbols.second.label.spoken"},
                                                        {"abc", "alpha.key.label.spoken"},
                                                        {"intl", "intl.key.label.spoken"},
                                                        {"alt", "alt.key.label.spoken"},
                                                        {"back", "delete.key.label.spoken"},
                                                        {"shift", "shift.key.label.spoken"}};
}

namespace {

constexpr const char* kDomain = "kb-keyboard-resources";
constexpr const char* kEnterKey = "\xEF\xBC\x8D";
// After a publish this still points to the array that globals now owns, which is the equality
// clearWidgets checks.
cJSON* s_keyboard_layout_widgets = nullptr;  // the array being built by the current draw

// Drops the published key widgets (and a local array that differs from them) under g_mutex.
void prv_clear_keyboard_layout_widgets() {
    kb::clearWidgets(&globals.keyboard_layout_widgets, &s_keyboard_layout_widgets,
                     "prv_clear_keyboard_layout_widgets", "keyboard_layout_widgets");
}

bool largeFont() {
    return globals.large_font_enabled != 0;
}

// The key's large font wins while large fonts are on, then the key's own font, then the layout's.
// A key without alt_font thus keeps its normal choice in large-font mode.
const char* keyFontName(const KbKey* key, const KbLayout* layout) {
    if (largeFont() && key->alt_font) return key->alt_font;
    if (key->font) return key->font;
    return layout->font;
}

void fillRect(GdkPixmap* pixmap, bool black, int x, int y, int w, int h) {
    cairo_t* cr = gdk_cairo_create(pixmap);
    cairo_set_source_rgb(cr, black ? 0 : 1, black ? 0 : 1, black ? 0 : 1);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
    cairo_destroy(cr);
}

void outline(GdkPixmap* pixmap, bool black, double lineWidth, int x, int y, int w, int h) {
    cairo_t* cr = gdk_cairo_create(pixmap);
    cairo_set_source_rgb(cr, black ? 0 : 1, black ? 0 : 1, black ? 0 : 1);
    cairo_set_line_width(cr, lineWidth);
    cairo_rectangle(cr, x, y, w, h);
    // Cairo centres a stroke on its path, so a width of 4 reaches 2 pixels to either side of the
    // rectangle.
    cairo_stroke(cr);
    cairo_destroy(cr);
}

void drawImageLabel(GdkPixmap* pixmap, const KbKey* key) {
    const char* path = key->label + 7;
    GdkPixbuf* image = nullptr;
    // Scaling in code is meant for keys no lower than the candidate bar's height; images further
    // down keep their size unless a prepared larger file exists.
    bool scaleIt = largeFont() && key->y <= kb::keymapCandidateHeight();
    if (largeFont()) {
        const char* slash = strrchr(path, '/');
        if (!slash) {
            plog_error("def:kb:path = %s:Error while parsing image path", path);
        } else {
            char scaled[4068];
            // Looks for a ready-made image by scale and file name: at scale 1.5, "/a/b.png" leads
            // to "/usr/share/keyboard/images/1.5_b.png".
            int n = snprintf(scaled, sizeof scaled, "/usr/share/keyboard/images/%1.1f_%s",
                             kb::largeFontScale(), slash + 1);
            if (n < 0 || n >= static_cast<int>(sizeof scaled)) {
                plog_error("def:kb:path = %s:Could not write scaled image path. len = %d", path, n);
            } else if (kb::fileExists(scaled)) {
                KB_DEBUG("def:found scaled image at: %s (%s:%s:%d)", scaled);
                image = kb::loadImage(scaled);
                // The file already has the larger size, and scaling it again would enlarge it
                // twice.
                scaleIt = false;
            }
        }
    }
    // Reached with normal fonts, without a prepared file, or when that file failed to load.
    if (!image) image = kb::loadImage(path);
    if (!image) return;
    if (scaleIt) {
        double s = kb::largeFontScale();
        int w = static_cast<int>(gdk_pixbuf_get_width(image) * s);
        int h = static_cast<int>(gdk_pixbuf_get_height(image) * s);
        // A tiny image can round down to 0 in one direction, which the scaler does not accept.
        // Such an image, or one whose scaling failed, is drawn at its original size. At scale 1.5,
        // 40 by 30 becomes 60 by 45.
        GdkPixbuf* big =
            w > 0 && h > 0 ? gdk_pixbuf_scale_simple(image, w, h, GDK_INTERP_NEAREST) : nullptr;
        if (big) {
            KB_DEBUG("def:scaled image %s (%s:%s:%d)", path);
            g_object_unref(image);
            image = big;
        }
    }
    kb::drawImageCentred(pixmap, image, key->x, key->y, key->width, key->height);
    g_object_unref(image);
}

void drawTextLabel(GdkPixmap* pixmap, const KbKey* key, PangoFontDescription* font,
                   const char* language) {
    cairo_t* cr = gdk_cairo_create(pixmap);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoAttrList* attrs = get_pango_attr_list_for_language(language);
    pango_layout_set_attributes(layout, attrs);
    // The layout holds its own reference to the list, so this one can go.
    pango_attr_list_unref(attrs);
    pango_layout_set_text(layout, key->label, -1);
    // Remembered because the loop below shrinks the caller's font in place; it is restored before
    // returning.
    int former = pango_font_description_get_size(font);
    int xGap = globals.keymap ? globals.keymap->x_gap : 0;
    int w = 0, h = 0;
    pango_layout_set_font_description(layout, font);
    pango_layout_get_pixel_size(layout, &w, &h);
    // Shrinks the text two points at a time (2048 Pango units) until more than 6 pixels stay free
    // beside the gaps. With a key 60 wide and a gap of 4, text of 50 leaves 60 - 50 - 8 = 2 and
    // shrinks; text of 45 leaves 7 and stays. The lower bound on the size ends the loop for text
    // that cannot fit.
    while (key->width - w - 2 * xGap <= 6 && pango_font_description_get_size(font) > 2048) {
        pango_font_description_set_size(font, pango_font_description_get_size(font) - 2048);
        pango_layout_set_font_description(layout, font);
        pango_layout_get_pixel_size(layout, &w, &h);
    }
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_move_to(cr, key->x + (key->width - w) / 2, key->y + (key->height - h) / 2);
    pango_cairo_show_layout(cr, layout);
    pango_font_description_set_size(font, former);
    g_object_unref(layout);
    cairo_destroy(cr);
}

void prv_keyboard_draw_key(GdkPixmap* pixmap, const KbKey* key, int state,
                           PangoFontDescription* font, const char* layoutLanguage) {
    KB_DEBUG(
        "def:prv_keyboard_draw_key: label=%s key_state=%d layout_lang =%s key_lang =%s (%s:%s:%d)",
        key->label, state, layoutLanguage ? layoutLanguage : "null",
        key->key_language ? key->key_language : "null");
    const KbKeymap* map = globals.keymap;
    int inset = map->y_gap, extra = 0, border = 0;
    // The space key gets a visible border and may have its own vertical inset. The large-font
    // offset is preferred when set, then the normal one, and an offset of 0 leaves the key map's
    // y_gap in force.
    if (strcmp(key->value, " ") == 0) {
        KB_DEBUG("def:prv_keyboard_draw_key: key_offset = %d alt_offset = %d font = %s (%s:%s:%d)",
                 key->offset_y, key->alt_offset_y, key->font ? key->font : "null");
        if (largeFont() && key->alt_offset_y)
            inset = key->alt_offset_y;
        else if (key->offset_y)
            inset = key->offset_y;
        extra = 2;
        border = map->key_border_thickness;
    }
    if (key->y > map->candidate_height) {
        // For a plain key at x 100, y 800, 60 by 70, with x_gap 4 and y_gap 5, the frame is x 105,
        // y 805, 50 by 60. The space key with inset 12 and border 2 would start at y 812 and be 46
        // high.
        int fx = map->x_gap + key->x - border + 1;
        int fy = key->y + inset + extra - border;
        int fw = key->width + 2 * border - 2 * map->x_gap - 2;
        int fh = key->height + 2 * border - 2 * inset - 2 * extra;
        // The white stroke is wider than the black one for a pressed key, so it wipes that frame
        // whenever the key returns to normal.
        outline(pixmap, false, 6, fx, fy, fw, fh);
        if (state == 1) {
            outline(pixmap, true, 4, fx, fy, fw, fh);
            // Pressing changes just the frame; the label already in the pixmap is left untouched.
            return;
        }
        if (border) outline(pixmap, true, 1, fx, fy, fw, fh);
    }
    if (state == 1) return;
    if (strlen(key->label) > 7 && strncmp(key->label, "file://", 7) == 0) {
        drawImageLabel(pixmap, key);
        return;
    }
    // Text of keys inside the candidate bar is not drawn here; image keys in the bar were handled
    // above.
    if (key->y >= map->candidate_height) {
        // The most specific language wins: key, then layout, then keyboard. It reaches Pango as a
        // text attribute and can affect which glyphs are chosen.
        const char* language = key->key_language ? key->key_language
                               : layoutLanguage  ? layoutLanguage
                                                 : globals.language;
        drawTextLabel(pixmap, key, font, language);
    }
}

void appendKeyWidget(const KbKey* key) {
    const char* nameValue = key->value;
    const char* enter = nullptr;
    if (strcmp(key->value, kEnterKey) == 0) {
        // The enter key's value is a symbol, so its widget name uses the spoken text instead,
        // while the widget's value keeps the symbol.
        enter =
            prv_get_text_from_spoken_table(SPECIAL_KEY_SPOKEN_TEXT_TABLE_WO_PREFIX, 3, kEnterKey);
        if (enter) nameValue = enter;
    }
    char name[41];
    int n = snprintf(name, sizeof name, "k_%s", nameValue);
    // The buffer holds 40 characters besides the terminator, so a value longer than 38 is cut.
    // That is logged, and the widget is still added under the shortened name.
    if (n >= static_cast<int>(sizeof name))
        plog_error("def:kb:name=k_%s:Widget name is unexpectedly large", nameValue);
    // Keys in the candidate bar are reported from the top edge: with a bar 60 high, a key at y 8
    // gets top 0, and one at y 60 keeps 60.
    int top = key->y < kb::keymapCandidateHeight() ? 0 : key->y;
    cJSON* widget = kb::makeWidget(name, key->value, true, false, top, key->x, key->width,
                                   key->height, true, "key");
    if (widget)
        add_spoken_text_to_widget(cJSON_GetObjectItem(widget, "accessibility_data"), key->value);
    if (!widget) {
        plog_error(
            "def:kb:key=%s, top=%d, left=%d, width=%d, height=%d:Could not create cjson object.",
            key->value, top, key->x, key->width, key->height);
        return;
    }
    // The array now owns the widget and frees it when it is deleted.
    cJSON_AddItemToArray(s_keyboard_layout_widgets, widget);
}

// Shows the layout's labels through the candidate bar instead of as keys. The list must be loaded
// before its widths are calculated, and positioned before it is drawn.
void showDiacriticalRow(GtkWidget* widget, GdkPixmap* pixmap, KbLayout* layout) {
    kb::KeyboardState& s = kb::keyboardState();
    // A layout with 20 keys shows its first 16.
    int n = layout->key_count < 16 ? layout->key_count : 16;
    for (int i = 0; i < n; ++i) s.diacriticalLabels[i] = layout->keys[i].label;
    candidate_load_list(s.diacriticalLabels, n);
    PangoFontDescription* font = kb::scaledFont(layout->font, true);
    candidate_calculate_widths(font, nullptr);
    pango_font_description_free(font);
    candidate_measure_and_position(0, 1);
    candidate_draw_candidate_list(widget, pixmap);
    s.diacriticalCount = n;
    s.diacriticalLayout = layout;
}

void drawLayoutKeys(GdkPixmap* pixmap, KbLayout* layout) {
    kb::KeyboardState& s = kb::keyboardState();
    for (int k = 0; k < layout->key_count; ++k) {
        KbKey* key = &layout->keys[k];
        PangoFontDescription* font = kb::scaledFont(keyFontName(key, layout), true);
        prv_keyboard_draw_key(pixmap, key, 2, font, layout->layout_language);
        pango_font_description_free(font);
        // Widens the extents to include this key; keyboard_get_key relies on them to pull margin
        // touches back onto keys.
        if (key->x < s.leftmost) s.leftmost = key->x;
        if (key->x + key->width > s.rightmost) s.rightmost = key->x + key->width;
        if (key->y + key->height > s.lowest) s.lowest = key->y + key->height;
        if (s_keyboard_layout_widgets) appendKeyWidget(key);
    }
}

void hideKeyboard(GtkWidget* widget, GdkPixmap* pixmap) {
    win_set_window_title(1);
    {
        kb::Lock hold;
        globals.show = 0;
    }
    // A key still held when the keyboard hides must not go on repeating.
    kb::cancelRepeatTimer();
    // Tested before clearDiacriticalRow, which resets this id to 0. That call resets state alone,
    // so the bar's pixels are cleared separately.
    if (globals.diacriticalId) {
        kb::clearDiacriticalRow();
        candidate_clear_candidate_list(widget, pixmap);
    }
}

}  // namespace

namespace kb {

KeyboardState& keyboardState() {
    static KeyboardState state;
    return state;
}

bool layoutActive(const KbLayout* layout) {
    // The sum acts as a bit mask as long as id and lang share no bits: id 1 with lang 16 gives 17,
    // which matches layouts of type 1 and of type 16.
    uint32_t bits = static_cast<uint32_t>(globals.id) + static_cast<uint32_t>(globals.lang);
    if (layout->type & bits) return true;
    return layout->type == KB_LAYOUT_DIACRITICAL && layout->diacritical == globals.diacriticalId;
}

void clearDiacriticalRow() {
    KeyboardState& s = keyboardState();
    candidate_unload_list();
    globals.diacritical_armed = 0;
    globals.diacriticalId = 0;
    s.diacriticalCount = 0;
    s.diacriticalLayout = nullptr;
}

int diacriticalRowCount() {
    return keyboardState().diacriticalCount;
}

void setIdLocked(int id) {
    Lock hold;
    globals.id = id;
}

namespace {

struct RedrawRequest {
    GtkWidget* widget;
    KbKey* key;
    guint id;
};

gboolean deferredRedraw(gpointer data) {
    auto* request = static_cast<RedrawRequest*>(data);
    KeyboardState& s = keyboardState();
    // Returning FALSE ends this timer, so its id must leave the list of pending redraws first.
    std::erase(s.redrawTimers, request->id);
    keyboardUpdateKey(request->widget, globals.pixmap, request->key, 2, false);
    return FALSE;
}

// GLib calls this when the timer's source is destroyed, whether it ran or was removed early, so
// the request is freed in both cases.
void freeRedraw(gpointer data) {
    delete static_cast<RedrawRequest*>(data);
}

}  // namespace

void keyboardUpdateKey(GtkWidget* widget, GdkPixmap* pixmap, KbKey* key, int state, bool deferred) {
    if (!widget || !pixmap || !key || !globals.keymap) return;
    // Only the return to the normal look is delayed, by 50 ms, so a short tap stays visible. The
    // pressed look appears at once.
    if (deferred && state == 2) {
        auto* request = new RedrawRequest{widget, key, 0};
        // The id exists only after the timer is added, so it is filled in afterwards; the callback
        // reads it later, from the main loop.
        request->id =
            g_timeout_add_full(G_PRIORITY_DEFAULT, 50, deferredRedraw, request, freeRedraw);
        keyboardState().redrawTimers.push_back(request->id);
        return;
    }
    for (int l = 0; l < globals.keymap->layout_count; ++l) {
        KbLayout* layout = globals.keymap->layouts[l];
        if (!layoutActive(layout)) continue;
        // Finds the owning layout by address: the key must lie inside that layout's array. Keys of
        // inactive layouts are not painted, since another layout may occupy their place.
        if (key < layout->keys || key >= layout->keys + layout->key_count) continue;
        PangoFontDescription* font = scaledFont(keyFontName(key, layout), true);
        prv_keyboard_draw_key(pixmap, key, state, font, layout->layout_language);
        pango_font_description_free(font);
        // Copies the key's area to the window directly, without waiting for an expose event.
        gdk_draw_drawable(widget->window, widget->style->fg_gc[GTK_STATE_NORMAL], pixmap, key->x,
                          key->y, key->x, key->y, key->width, key->height);
        return;
    }
}

}  // namespace kb

extern "C" void keyboard_draw_keyboard(GtkWidget* widget, GdkPixmap* pixmap) {
    if (!widget || !pixmap) return;
    // An id of 0 is the request to hide, so the draw path never runs with it.
    if (globals.id == 0) {
        hideKeyboard(widget, pixmap);
        return;
    }
    kb::PerfMark perf;
    KB_DEBUG("def:draw keyboard: language=%s show=%d id=%d export_widget_info=%d (%s:%s:%d)",
             globals.language, globals.show, globals.id, globals.export_widget_info);
    plog_info("kb:draw:id=%d,language=%s,languages=%s,lang=%d,diacritical=%d:redraw keyboard",
              globals.id, globals.language, globals.languages, globals.lang, globals.diacriticalId);
    candidate_draw_candidate_list(widget, pixmap);
    int width = widget->allocation.width, height = widget->allocation.height;
    const KbKeymap* map = globals.keymap;
    kb::KeyboardState& s = kb::keyboardState();
    if (map) {
        fillRect(pixmap, false, 0, map->candidate_height + 1, width, map->keyboard_height - 1);
        // Drawn after the white fill, because the second row of this two-pixel line lies inside
        // the filled area.
        fillRect(pixmap, true, 0, map->candidate_height, width, 2);
        // Starts with the extremes reversed, so the first drawn key sets them: any x below the
        // width lowers leftmost, and any right edge above 0 raises rightmost.
        s.leftmost = width;
        s.rightmost = 0;
        s.lowest = 0;
        s.drawWidth = width;
        s.drawHeight = height;
        // Empties the bar that was drawn above, so the labels from showDiacriticalRow do not land
        // on top of candidates.
        if (globals.diacriticalId)
            candidate_clear_candidate_list_full_no_invalidate(widget, pixmap);
        kb::beginWidgets(&s_keyboard_layout_widgets,
                         {"prv_keyboard_draw", "Could not create s_keyboard_layout_widgets",
                          prv_clear_keyboard_layout_widgets});
        for (int l = 0; l < map->layout_count; ++l) {
            KbLayout* layout = map->layouts[l];
            // Must come before the general test: layoutActive accepts this layout too, and its
            // keys would then be drawn as ordinary ones.
            if (layout->type == KB_LAYOUT_DIACRITICAL &&
                layout->diacritical == globals.diacriticalId && globals.diacriticalId) {
                showDiacriticalRow(widget, pixmap, layout);
            } else if (kb::layoutActive(layout)) {
                drawLayoutKeys(pixmap, layout);
            }
        }
        // If the array could not be created, nothing is published and the former widgets stay in
        // place.
        if (globals.export_widget_info && s_keyboard_layout_widgets) {
            kb::publishWidgets(&globals.keyboard_layout_widgets, s_keyboard_layout_widgets);
        }
    }
    gtk_widget_queue_draw_area(widget, 0, 0, width, height);
    perf.mark("keyboard_draw");
    win_set_window_title(3);
    kb::Lock hold;
    if (globals.show == 0) globals.show = 1;
}

extern "C" KbKey* keyboard_get_key(int x, int y) {
    const KbKeymap* map = globals.keymap;
    if (!map) return nullptr;
    auto find = [&](int px, int py) -> KbKey* {
        // Searches from the last layout backwards, so where layouts overlap, the one drawn last is
        // hit.
        for (int l = map->layout_count - 1; l >= 0; --l) {
            KbLayout* layout = map->layouts[l];
            if (!kb::layoutActive(layout)) continue;
            for (int k = 0; k < layout->key_count; ++k) {
                KbKey* key = &layout->keys[k];
                // Right and bottom edges are exclusive, so a point on the border of two touching
                // keys belongs to one of them.
                if (px >= key->x && px < key->x + key->width && py >= key->y &&
                    py < key->y + key->height)
                    return key;
            }
        }
        return nullptr;
    };
    KbKey* key = find(x, y);
    // Above the key area a miss stays a miss; the margin rules below apply to the keys alone.
    if (key || y < map->candidate_height) return key;
    const kb::KeyboardState& s = kb::keyboardState();
    // Shifts a margin touch onto the nearby keys. With leftmost 20, x 5 becomes 25; with rightmost
    // 1240 on a width of 1264, x 1250 becomes 1226; with lowest 500 on a height of 520, y 510
    // becomes 490.
    if (x < s.leftmost) return find(x + s.leftmost, y);
    if (x > s.rightmost) return find(x + s.rightmost - s.drawWidth, y);
    if (y > s.lowest) return find(x, y + s.lowest - s.drawHeight);
    return nullptr;
}

extern "C" void gettext_init(void) {
    kb::KeyboardState& s = kb::keyboardState();
    if (s.gettextBound) return;
    bindtextdomain(kDomain, "/usr/share/locale");
    bind_textdomain_codeset(kDomain, "UTF-8");
    s.gettextBound = true;
}

extern "C" const char* prv_get_text_from_spoken_table(const KbSpokenText* table, int rows,
                                                      const char* value) {
    if (!table || !value) return nullptr;
    for (int i = 0; i < rows; ++i) {
        if (strcmp(table[i].value, value) == 0)
            return dcgettext(kDomain, table[i].message_id, LC_MESSAGES);
    }
    return nullptr;
}

extern "C" int add_spoken_text_to_widget(cJSON* accessibility, const char* value) {
    if (!accessibility || !value) return 0;
    gettext_init();
    // "!!shift" is looked up as "shift" in the prefixed table; a plain " " is looked up as it
    // stands in the other.
    const char* label =
        strncmp(value, "!!", 2) == 0
            ? prv_get_text_from_spoken_table(SPECIAL_KEY_SPOKEN_TEXT_TABLE, 15, value + 2)
            : prv_get_text_from_spoken_table(SPECIAL_KEY_SPOKEN_TEXT_TABLE_WO_PREFIX, 3, value);
    const char* state = nullptr;
    if (strcmp(value, "!!shift") == 0) {
        // For ids outside these four the state stays null and no "state" entry is written.
        if (globals.id == KB_ID_LOWER || globals.id == KB_ID_ALT) state = "off";
        if (globals.id == KB_ID_SHIFT || globals.id == KB_ID_ALT_SHIFT) state = "on";
    } else if (strcmp(value, "!!lower") == 0) {
        state = "locked";
    }
    if (label) {
        cJSON* item = cJSON_CreateString(label);
        if (!item) {
            plog_error("def:kb:label=%s:Could not create cjson string", label);
            return 0;
        }
        cJSON_AddItemToObject(accessibility, "aria-label", item);
    }
    if (state) {
        cJSON* item = cJSON_CreateString(state);
        if (!item) {
            plog_error("def:kb:state=%s:Could not create cjson string", state);
            return 0;
        }
        cJSON_AddItemToObject(accessibility, "state", item);
    }
    // Success also covers a value with no spoken text, which leaves the object as it was; 0 stands
    // for missing arguments or a failed string.
    return 1;
}

extern "C" PangoAttrList* get_pango_attr_list_for_language(const char* language) {
    PangoAttrList* list = pango_attr_list_new();
    // The list takes ownership of the attribute, which by default spans the whole text. A null
    // language gives an empty list, and the caller must unref the list either way.
    if (language)
        pango_attr_list_insert(list, pango_attr_language_new(pango_language_from_string(language)));
    return list;
}
