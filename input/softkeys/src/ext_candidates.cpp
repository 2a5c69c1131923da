// The extended candidate window: many candidates on an eight-column grid, paged up and down.
#include <cstring>
#include <vector>

#include "kb_internal.h"
#include "winhints.h"

namespace {

constexpr int kColumns = 8;

struct ExtWindow {
    char** texts = nullptr;
    int* widths = nullptr;
    int count = 0;
    std::vector<int> cells;      // cells per candidate
    std::vector<int> firstCell;  // first cell per candidate
    int totalCells = 0;
    int firstShown = 0;
    int firstNotShown = 0;
    GdkPixmap* pixmap = nullptr;
    WinMgrName* name = nullptr;
    int columnWidth = 1;
};

ExtWindow s_ext;

int rowHeight() {
    return globals.keymap && globals.keymap->candidate_height > 0 ? globals.keymap->candidate_height
                                                                  : 1;
}
int sepHalf() {
    return globals.keymap ? globals.keymap->candidate_separation / 2 : 0;
}

int gridTop(int height) {
    return rowHeight() + height % rowHeight();
}

// Hands a row's free cells out one at a time from its last candidate back to its first.
void spreadFree(int rowStart, int rowEnd, int freeCells) {
    while (freeCells > 0 && rowEnd > rowStart) {
        for (int i = rowEnd - 1; i >= rowStart && freeCells > 0; --i, --freeCells) ++s_ext.cells[i];
    }
}

void layoutCells(int windowWidth) {
    s_ext.columnWidth = windowWidth / kColumns > 0 ? windowWidth / kColumns : 1;
    s_ext.cells.assign(s_ext.count, 1);
    s_ext.firstCell.assign(s_ext.count, 0);
    int rowStart = 0, used = 0;
    for (int i = 0; i < s_ext.count; ++i) {
        int need = (s_ext.widths[i] + sepHalf()) / s_ext.columnWidth + 1;
        if (need > kColumns) need = kColumns;
        if (used + need > kColumns) {
            spreadFree(rowStart, i, kColumns - used);
            rowStart = i;
            used = 0;
        }
        s_ext.cells[i] = need;
        used += need;
    }
    spreadFree(rowStart, s_ext.count, kColumns - used);
    int sum = 0;
    for (int i = 0; i < s_ext.count; ++i) {
        s_ext.firstCell[i] = sum;
        sum += s_ext.cells[i];
    }
    s_ext.totalCells = sum;
    s_ext.firstShown = 0;
}

void line(cairo_t* cr, double x0, double y0, double x1, double y1) {
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    cairo_stroke(cr);
}

void drawText(cairo_t* cr, const char* text, int x, int y, int w, int h, bool white) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string(globals.keymap->candidate_font);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, text, -1);
    int tw = 0, th = 0;
    pango_layout_get_pixel_size(layout, &tw, &th);
    cairo_set_source_rgb(cr, white ? 1 : 0, white ? 1 : 0, white ? 1 : 0);
    cairo_move_to(cr, x + (w - tw) / 2, y + (h - th) / 2);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
}

void prv_draw_ext_cand_window() {
    GtkWidget* area = globals.ext_drawing_area;
    if (!area || !s_ext.pixmap) return;
    int W = area->allocation.width, H = area->allocation.height, R = rowHeight(), T = gridTop(H);
    cairo_t* cr = gdk_cairo_create(s_ext.pixmap);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 1);
    line(cr, 0, T - 0.5, W, T - 0.5);
    line(cr, 0, T + 0.5, W, T + 0.5);
    cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
    cairo_set_line_width(cr, globals.large_screen ? 2 : 1);
    s_ext.firstNotShown = s_ext.count;
    int base = s_ext.count ? s_ext.firstCell[s_ext.firstShown] : 0;
    for (int i = s_ext.firstShown; i < s_ext.count; ++i) {
        int column = s_ext.firstCell[i] % kColumns;
        int row = (s_ext.firstCell[i] - base) / kColumns;
        int y = T + R * row;
        if (y >= H) {
            s_ext.firstNotShown = i;
            break;
        }
        int x = column * s_ext.columnWidth;
        cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
        if (column == 0 && y + R < H) line(cr, 0, y + R, W, y + R);
        if (column != 0) line(cr, x, y, x, y + R);
        drawText(cr, s_ext.texts[i], x, y, s_ext.cells[i] * s_ext.columnWidth, R, false);
    }
    cairo_destroy(cr);
    gtk_widget_queue_draw(area);
}

gboolean extExpose(GtkWidget* widget, GdkEventExpose* event, gpointer) {
    if (s_ext.pixmap)
        gdk_draw_drawable(widget->window, widget->style->fg_gc[GTK_STATE_NORMAL], s_ext.pixmap,
                          event->area.x, event->area.y, event->area.x, event->area.y,
                          event->area.width, event->area.height);
    return FALSE;
}

gboolean extConfigure(GtkWidget* widget, GdkEventConfigure*, gpointer) {
    int W = widget->allocation.width, H = widget->allocation.height;
    if (W < gdk_screen_width()) return TRUE;
    if (s_ext.pixmap) g_object_unref(s_ext.pixmap);
    s_ext.pixmap = gdk_pixmap_new(widget->window, W, H, -1);
    layoutCells(W);
    prv_draw_ext_cand_window();
    candidate_draw_candidate_list(globals.drawing_area, globals.pixmap);
    return TRUE;
}

gboolean extButtonPress(GtkWidget* widget, GdkEventButton* event, gpointer) {
    int x = static_cast<int>(event->x), y = static_cast<int>(event->y);
    if (event->button != 1) return FALSE;
    if (globals.disabled) {
        plog_debug(1, "def:keyboard_disabled: x=%d y=%d (%s:%s:%d)", x, y, "ext_cand.c", __func__,
                   __LINE__);
        return FALSE;
    }
    if (!globals.show) {
        plog_debug(1, "def:keyboard hidden: x=%d y=%d (%s:%s:%d)", x, y, "ext_cand.c", __func__,
                   __LINE__);
        return FALSE;
    }
    int H = widget->allocation.height, R = rowHeight(), T = gridTop(H);
    if (y < T || !s_ext.pixmap || s_ext.count == 0) return TRUE;
    int cell = (y - T) / R * kColumns + x / s_ext.columnWidth + s_ext.firstCell[s_ext.firstShown];
    if (cell >= s_ext.totalCells) return TRUE;
    int index = 0;
    for (int i = 0; i < s_ext.count; ++i) {
        if (s_ext.firstCell[i] <= cell) index = i;
    }
    int row = (s_ext.firstCell[index] - s_ext.firstCell[s_ext.firstShown]) / kColumns;
    int cx = (s_ext.firstCell[index] % kColumns) * s_ext.columnWidth, cy = T + row * R;
    int cw = s_ext.cells[index] * s_ext.columnWidth;
    cairo_t* cr = gdk_cairo_create(s_ext.pixmap);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_rectangle(cr, cx, cy, cw, R);
    cairo_fill(cr);
    drawText(cr, s_ext.texts[index], cx, cy, cw, R, true);
    cairo_destroy(cr);
    gdk_draw_drawable(widget->window, widget->style->fg_gc[GTK_STATE_NORMAL], s_ext.pixmap, cx, cy,
                      cx, cy, cw, R);
    gdk_flush();
    g_usleep(200 * 1000);
    candidate_user_selection(index);
    return TRUE;
}

}  // namespace

extern "C" int ext_cand_open(char** texts, int count, int* widths) {
    if (!s_ext.name) s_ext.name = win_mgr_utils_new_ext_keyboard_name();
    if (!s_ext.name) {
        plog_error("def:kb:winName=0x%x:win_mgr_utils_new_ext_keyboard_name() failed", 0);
        return -1;
    }
    if (globals.ext_window) ext_cand_close();
    s_ext.texts = texts;
    s_ext.widths = widths;
    s_ext.count = count < 0 ? 0 : count;
    s_ext.cells.assign(s_ext.count, 1);
    s_ext.firstCell.assign(s_ext.count, 0);
    s_ext.firstShown = 0;
    s_ext.firstNotShown = s_ext.count;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    char* title = win_mgr_utils_to_string(s_ext.name);
    if (!title) {
        plog_error("def:kb:winName=0x%x:win_mgr_utils_to_string() failed",
                   static_cast<unsigned>(reinterpret_cast<uintptr_t>(s_ext.name)));
    } else {
        gtk_window_set_title(GTK_WINDOW(window), title);
        free(title);
    }
    gtk_window_set_accept_focus(GTK_WINDOW(window), FALSE);
    GtkWidget* box = gtk_vbox_new(FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window), box);
    GtkWidget* area = gtk_drawing_area_new();
    gtk_box_pack_start(GTK_BOX(box), area, TRUE, TRUE, 0);
    g_signal_connect(area, "expose-event", G_CALLBACK(extExpose), nullptr);
    g_signal_connect(area, "configure-event", G_CALLBACK(extConfigure), nullptr);
    g_signal_connect(area, "button-press-event", G_CALLBACK(extButtonPress), nullptr);
    gtk_widget_set_events(area, GDK_EXPOSURE_MASK | GDK_BUTTON_PRESS_MASK);
    globals.ext_window = window;
    globals.ext_drawing_area = area;
    gtk_widget_show_all(window);
    return 0;
}

extern "C" int ext_cand_close(void) {
    if (globals.ext_window) gtk_widget_destroy(globals.ext_window);
    globals.ext_window = nullptr;
    globals.ext_drawing_area = nullptr;
    if (s_ext.pixmap) g_object_unref(s_ext.pixmap);
    s_ext.pixmap = nullptr;
    return 0;
}

extern "C" int ext_cand_is_open(void) {
    return globals.ext_window ? 1 : 0;
}

extern "C" int ext_cand_can_page_up(void) {
    return s_ext.firstShown > 0;
}

extern "C" int ext_cand_can_page_down(void) {
    return s_ext.firstNotShown < s_ext.count;
}

extern "C" int ext_cand_page_down(void) {
    if (!ext_cand_can_page_down()) return -1;
    s_ext.firstShown = s_ext.firstNotShown;
    prv_draw_ext_cand_window();
    return 0;
}

extern "C" int ext_cand_page_up(void) {
    if (!ext_cand_can_page_up() || !globals.ext_drawing_area) return -1;
    int H = globals.ext_drawing_area->allocation.height, R = rowHeight();
    int rowsPerPage = (H - R - H % R) / R;
    int current = s_ext.firstCell[s_ext.firstShown];
    while (s_ext.firstShown > 0 &&
           current - s_ext.firstCell[s_ext.firstShown - 1] <= rowsPerPage * kColumns)
        --s_ext.firstShown;
    prv_draw_ext_cand_window();
    return 0;
}

// For tests: the cells and first cells of the laid-out candidates.
extern "C" int ext_cand_layout_for_width(int width, int* cells, int* firstCells, int size) {
    layoutCells(width);
    for (int i = 0; i < s_ext.count && i < size; ++i) {
        cells[i] = s_ext.cells[i];
        firstCells[i] = s_ext.firstCell[i];
    }
    return s_ext.count;
}
