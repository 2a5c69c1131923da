// Pieces the update screens share: label answers, the progress bar's place, layers, pictures.
#include "modcommon.h"

#include <cjson/cJSON.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include <drawutil.h>
#include <shaltor_log.h>
#include <testroot.h>

namespace {

cJSON* labelWidget(const char* name, const char* label) {
    cJSON* w = cJSON_CreateObject();
    cJSON_AddStringToObject(w, "name", name);
    cJSON_AddTrueToObject(w, "is_enabled");
    cJSON_AddTrueToObject(w, "is_visible");
    cJSON* pos = cJSON_AddObjectToObject(w, "position");
    cJSON_AddNumberToObject(pos, "top", 0);
    cJSON_AddNumberToObject(pos, "left", 0);
    cJSON* a = cJSON_AddObjectToObject(w, "accessibility_data");
    cJSON_AddTrueToObject(a, "accessible");
    cJSON_AddTrueToObject(a, "dontHighlight");
    cJSON_AddStringToObject(a, "aria-role", "label");
    cJSON_AddStringToObject(a, "aria-label", label ? label : "");
    cJSON_AddStringToObject(w, "value", "");
    cJSON* size = cJSON_AddObjectToObject(w, "size");
    cJSON_AddNumberToObject(size, "width", shaltor_image_screenwidth());
    cJSON_AddNumberToObject(size, "height", shaltor_image_screenheight());
    return w;
}

// The widget a one-widget query names ("widget" of the request text), empty when none.
std::string namedWidget(const char* request) {
    cJSON* root = request ? cJSON_Parse(request) : nullptr;
    const cJSON* w = cJSON_GetObjectItemCaseSensitive(root, "widget");
    std::string name = cJSON_IsString(w) ? w->valuestring : "";
    cJSON_Delete(root);
    return name;
}

// The answer's member by mode, as the screen reader reads it: names under "widgets", the one
// queried widget under "properties", every widget under "all_widget_properties".
void addAnswerList(cJSON* inner, const char* name, const char* label,
                   const ShaltorZelmRequest* rq) {
    if (rq->mode == SHALTOR_ZELM_LIST) {
        cJSON* list = cJSON_AddArrayToObject(inner, "widgets");
        cJSON_AddItemToArray(list, cJSON_CreateString(name));
        return;
    }
    if (rq->mode == SHALTOR_ZELM_QUERY) {
        cJSON* list = cJSON_AddArrayToObject(inner, "properties");
        std::string wanted = namedWidget(rq->request);
        if (wanted.empty()) wanted = namedWidget(rq->requestString);
        if (wanted == name) cJSON_AddItemToArray(list, labelWidget(name, label));
        return;
    }
    cJSON* list = cJSON_AddArrayToObject(inner, "all_widget_properties");
    cJSON_AddItemToArray(list, labelWidget(name, label));
}

}  // namespace

char* modcommon_label_answer(const char* name, const char* label, const ShaltorZelmRequest* rq) {
    if (!name || !rq) return nullptr;
    cJSON* inner = cJSON_CreateObject();
    addAnswerList(inner, name, label, rq);
    char* value = cJSON_PrintUnformatted(inner);
    cJSON_Delete(inner);
    cJSON* reply = cJSON_CreateObject();
    cJSON_AddStringToObject(reply, "value", value ? value : "");
    free(value);
    cJSON* echoed = rq->requestString ? cJSON_Parse(rq->requestString) : nullptr;
    cJSON_AddItemToObject(reply, "requestString", echoed ? echoed : cJSON_CreateNull());
    char* text = cJSON_PrintUnformatted(reply);
    cJSON_Delete(reply);
    return text;
}

int modcommon_progress_rect(const char* tag, int rect[4], int* border) {
    float values[4];
    int err = render_utils_gettext_list("progress_bar.rect", values, 4, 1);
    if (err) {
        sh_error("%s:GET_PROGRESSBAR_RECT_FAILED:err=%d:%s", tag, err, strerror(err));
        return err;
    }
    for (int i = 0; i < 4; ++i) rect[i] = shaltor_screen_convert_pixel_from_point(values[i]);
    float b = 0;
    err = render_utils_gettext_value("progress_bar.border", &b, 1);
    if (err) {
        sh_error("%s:GET_PROGRESSBAR_BORDER_FAILED:err=%d:%s", tag, err, strerror(err));
        return err;
    }
    *border = static_cast<int>(b);
    return 0;
}

cairo_t* modcommon_text_layer(void) {
    cairo_surface_t* s = cairo_image_surface_create(
        CAIRO_FORMAT_ARGB32, shaltor_image_screenwidth(), shaltor_image_screenheight());
    cairo_t* cr = cairo_create(s);
    cairo_surface_destroy(s);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    return cr;
}

void modcommon_destroy_context(cairo_t* cr) {
    if (cr) cairo_destroy(cr);  // the context holds the only reference to its layer
}

cairo_surface_t* modcommon_load_asset(const char* stem, const char* name, const char* type) {
    char* path = shaltor_image_get_asset_name(stem, name, type);
    if (!path) return nullptr;
    cairo_surface_t* s = shaltor_image_load_gray(qzDevicePath(path).c_str());
    cairo_status_t st = cairo_surface_status(s);
    if (st != CAIRO_STATUS_SUCCESS) {
        sh_error("%s:CAIRO_FAILED:sts=%d:%s", __func__, st, cairo_status_to_string(st));
        sh_error("%s:CAIRO_SURFACE_CREATE_FAILED:image=%s:", __func__, path);
        cairo_surface_destroy(s);
        s = nullptr;
    }
    free(path);
    return s;
}

int modcommon_points_value(const char* id, int* pixels) {
    float v = 0;
    int err = render_utils_gettext_value(id, &v, 1);
    if (err) return err;
    *pixels = shaltor_screen_convert_pixel_from_point(v);
    return 0;
}
