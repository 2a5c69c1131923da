// Widget descriptions for the screen reader and the drawing primitives the keyboard and the
// candidate bar share.
#include <cstring>

#include "kb_internal.h"

namespace kb {

namespace {

// An object of two numbers; null (with the failing number in failedFirst) on failure.
cJSON* pair(const char* a, int va, const char* b, int vb, bool& failedFirst) {
    // Creates the three items before testing them, so one failure branch can free whatever exists;
    // cJSON_Delete accepts null.
    cJSON* obj = cJSON_CreateObject();
    cJSON* x = cJSON_CreateNumber(va);
    cJSON* y = cJSON_CreateNumber(vb);
    failedFirst = !x;
    if (!obj || !x || !y) {
        cJSON_Delete(obj);
        cJSON_Delete(x);
        cJSON_Delete(y);
        return nullptr;
    }
    // From here obj owns both numbers, and deleting obj frees them too.
    cJSON_AddItemToObject(obj, a, x);
    cJSON_AddItemToObject(obj, b, y);
    return obj;
}

}  // namespace

// Builds the parts separately and joins them once they all exist, so the caller receives a
// complete widget or null, with the reason logged. The returned tree belongs to the caller until
// it is added to an array.
cJSON* makeWidget(const char* name, const char* value, bool enabled, bool selected, int top,
                  int left, int width, int height, bool accessible, const char* role) {
    cJSON* widget = cJSON_CreateObject();
    if (!widget) {
        plog_error(
            "def:kb:value=%s, top=%d, left=%d, width=%d, height=%d:Could not create json object.",
            value, top, left, width, height);
        return nullptr;
    }
    cJSON* nameItem = cJSON_CreateString(name);
    // A missing value becomes an empty string, so the "value" entry is present in a finished
    // widget.
    cJSON* valueItem = cJSON_CreateString(value ? value : "");
    if (!nameItem) plog_error("def:kb:name=%s:Could not create cjson string", name);
    if (!valueItem) plog_error("def:kb:value=%s:Could not create cjson string", value);
    bool failedFirst = false;
    cJSON* position = pair("top", top, "left", left, failedFirst);
    if (!position && failedFirst)
        plog_error("def:kb:top=%d:Could not create cjson number object.", top);
    if (!position && !failedFirst)
        plog_error("def:kb:left=%d:Could not create cjson number object.", left);
    cJSON* size = pair("width", width, "height", height, failedFirst);
    if (!size && failedFirst)
        plog_error("def:kb:width=%d:Could not create cjson number object", width);
    if (!size && !failedFirst)
        plog_error("def:kb:height=%d:Could not create cjson number object", height);
    cJSON* access = cJSON_CreateObject();
    cJSON* roleItem = cJSON_CreateString(role);
    if (!roleItem) plog_error("def:kb:aria_role=%s:Could not create cjson string", role);
    if (!nameItem || !valueItem || !position || !size || !access || !roleItem) {
        if (!access)
            plog_error(
                "def:kb:value=%s, top=%d, left=%d, width=%d, height=%d:Could not create cjson "
                "object.",
                value, top, left, width, height);
        // Nothing has been attached to the widget yet, so each part is freed on its own. Doing
        // this after an attach would free that part twice.
        for (cJSON* item : {widget, nameItem, valueItem, position, size, access, roleItem})
            cJSON_Delete(item);
        return nullptr;
    }
    cJSON_AddItemToObject(widget, "name", nameItem);
    cJSON_AddItemToObject(widget, "value", valueItem);
    cJSON_AddBoolToObject(widget, "is_enabled", enabled);
    cJSON_AddBoolToObject(widget, "is_visible", true);
    cJSON_AddBoolToObject(widget, "is_selected", selected);
    cJSON_AddItemToObject(widget, "position", position);
    cJSON_AddItemToObject(widget, "size", size);
    cJSON_AddBoolToObject(access, "accessible", accessible);
    cJSON_AddItemToObject(access, "aria-role", roleItem);
    cJSON_AddItemToObject(widget, "accessibility_data", access);
    return widget;
}

// Takes ownership of local. The swap happens under the lock, so a reader that holds g_mutex sees
// the old array or the new one, not one being built.
void publishWidgets(cJSON** published, cJSON* local) {
    Lock hold;
    cJSON* old = *published;
    *published = local;
    // Publishing the same array again must not delete what was just stored.
    if (old != local) cJSON_Delete(old);
}

void clearWidgets(cJSON** published, cJSON** local, const char* function, const char* what) {
    Lock hold;
    // After a publish, local and published normally name the same array, and the delete below then
    // frees it once. A local array that differs has no other owner and is freed here.
    if (local && *local != *published) {
        plog_error("def:kb:%s:Invariant violated - global and local %s are not the same!", function,
                   what);
        cJSON_Delete(*local);
    }
    cJSON_Delete(*published);
    *published = nullptr;
    // Both pointers end up null, so a later clear finds nothing to free again.
    if (local) *local = nullptr;
}

// With export on, the published array stays readable until publishWidgets replaces it, so readers
// keep the former widgets during a draw. With export off, it is dropped at once.
void beginWidgets(cJSON** local, const WidgetArrayNames& names) {
    if (globals.export_widget_info) {
        *local = cJSON_CreateArray();
        if (!*local) plog_error("def:kb:%s:%s", names.drawFunction, names.createFailure);
    } else {
        names.clear();
    }
}

// The caller owns the returned image and must unref it; null means the load failed and was logged.
GdkPixbuf* loadImage(const char* path) {
    GError* error = nullptr;
    GdkPixbuf* image = gdk_pixbuf_new_from_file(devicePath(path).c_str(), &error);
    if (!image) {
        plog_error("def:kb:path=%s,error=%s:Failed to load pixbuf from external file", path,
                   error ? error->message : "");
        if (error) g_error_free(error);
    }
    return image;
}

void drawImageCentred(GdkPixmap* pixmap, GdkPixbuf* image, int x, int y, int width, int height) {
    int w = gdk_pixbuf_get_width(image), h = gdk_pixbuf_get_height(image);
    // Treats the two axes separately, cropping an image that is too large and centring one that is
    // not. For a box 60 wide, an image of 80 is read from column 10 and drawn 60 wide at x; an
    // image of 40 is drawn whole at x + 10.
    int srcX = w > width ? (w - width) / 2 : 0, srcY = h > height ? (h - height) / 2 : 0;
    int dstX = w > width ? x : x + (width - w) / 2, dstY = h > height ? y : y + (height - h) / 2;
    int drawW = w > width ? width : w, drawH = h > height ? height : h;
    gdk_draw_pixbuf(pixmap, nullptr, image, srcX, srcY, dstX, dstY, drawW, drawH,
                    GDK_RGB_DITHER_NONE, 0, 0);
}

}  // namespace kb
