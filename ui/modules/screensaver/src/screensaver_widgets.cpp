// The screensaver's widget list and its answers to window-introspection requests.
#include <cjson/cJSON.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "screensaver_internal.h"

namespace {

char* dupOrEmpty(const char* text) {
    return strdup(text ? text : "");
}

cJSON* geometry(const char* key) {
    cJSON* o = cJSON_CreateObject();
    if (strcmp(key, "position") == 0) {
        cJSON_AddNumberToObject(o, "top", 0);
        cJSON_AddNumberToObject(o, "left", 0);
    } else {
        cJSON_AddNumberToObject(o, "width", shaltor_image_screenwidth());
        cJSON_AddNumberToObject(o, "height", shaltor_image_screenheight());
    }
    return o;
}

cJSON* queryProperties(const screensaver_widget& w) {
    cJSON* o = cJSON_CreateObject();
    cJSON_AddStringToObject(o, "name", w.name);
    cJSON_AddTrueToObject(o, "is_enabled");
    cJSON_AddTrueToObject(o, "is_visible");
    cJSON_AddStringToObject(o, "value", w.value);
    cJSON_AddItemToObject(o, "position", geometry("position"));
    cJSON_AddItemToObject(o, "size", geometry("size"));
    return o;
}

cJSON* fullProperties(const screensaver_ctx* ctx, uint32_t index) {
    const screensaver_widget& w = ctx->widgets[index];
    cJSON* o = cJSON_CreateObject();
    cJSON_AddStringToObject(o, "name", w.name);
    cJSON_AddTrueToObject(o, "is_enabled");
    cJSON_AddTrueToObject(o, "is_visible");
    cJSON_AddItemToObject(o, "position", geometry("position"));
    cJSON_AddItemToObject(o, "size", geometry("size"));
    cJSON* a = cJSON_CreateObject();
    cJSON_AddTrueToObject(a, "accessible");
    cJSON_AddTrueToObject(a, "dontHighlight");
    cJSON_AddStringToObject(a, "aria-role", "label");
    cJSON_AddStringToObject(a, "aria-label", w.label);
    if (index == 0) {
        std::string description;
        for (uint32_t i = 1; i < ctx->widget_count; ++i)
            description = description + " " + ctx->widgets[i].label;
        cJSON_AddStringToObject(a, "aria-description", description.c_str());
        cJSON_AddItemToObject(a, "actionMap", cJSON_CreateObject());
    }
    cJSON_AddItemToObject(o, "accessibility_data", a);
    cJSON_AddStringToObject(o, "value", w.value);
    return o;
}

std::string queriedWidget(const char* request) {
    cJSON* root = request ? cJSON_Parse(request) : nullptr;
    const cJSON* w = cJSON_GetObjectItemCaseSensitive(root, "widget");
    std::string name = cJSON_IsString(w) && w->valuestring ? w->valuestring : "";
    cJSON_Delete(root);
    return name;
}

}  // namespace

void module_screensaver_add_widget(screensaver_ctx* ctx, const char* name, const char* value,
                                   const char* label) {
    auto* grown = static_cast<screensaver_widget*>(
        realloc(ctx->widgets, sizeof(screensaver_widget) * (ctx->widget_count + 1)));
    if (!grown) return;
    ctx->widgets = grown;
    screensaver_widget& w = ctx->widgets[ctx->widget_count++];
    w.name = dupOrEmpty(name);
    w.value = dupOrEmpty(value);
    w.label = dupOrEmpty(label);
    w.has_label = 1;
}

void module_screensaver_set_last_widget_label(screensaver_ctx* ctx, const char* label) {
    if (!ctx->widget_count) return;
    screensaver_widget& w = ctx->widgets[ctx->widget_count - 1];
    free(w.label);
    w.label = dupOrEmpty(label);
}

void module_screensaver_keep_first_widget(screensaver_ctx* ctx) {
    while (ctx->widget_count > 1) {
        screensaver_widget& w = ctx->widgets[--ctx->widget_count];
        free(w.name);
        free(w.value);
        free(w.label);
    }
}

void module_screensaver_free_widgets(screensaver_ctx* ctx) {
    module_screensaver_keep_first_widget(ctx);
    if (ctx->widget_count == 1) {
        free(ctx->widgets[0].name);
        free(ctx->widgets[0].value);
        free(ctx->widgets[0].label);
    }
    free(ctx->widgets);
    ctx->widgets = nullptr;
    ctx->widget_count = 0;
}

extern "C" char* module_screensaver_widgets_handler(ShaltorModule* module,
                                                    ShaltorZelmRequest* request, ShaltorConf*) {
    if (!module || !request) return nullptr;
    auto* ctx = static_cast<screensaver_ctx*>(module->data);
    if (!ctx) return nullptr;
    cJSON* reply = cJSON_CreateObject();
    if (request->mode == SHALTOR_ZELM_LIST) {
        cJSON* names = cJSON_AddArrayToObject(reply, "widgets");
        for (uint32_t i = 0; i < ctx->widget_count; ++i)
            cJSON_AddItemToArray(names, cJSON_CreateString(ctx->widgets[i].name));
    } else if (request->mode == SHALTOR_ZELM_QUERY) {
        std::string wanted = queriedWidget(request->request);
        if (wanted.empty()) wanted = queriedWidget(request->requestString);
        cJSON* props = nullptr;
        for (uint32_t i = 0; i < ctx->widget_count && !props; ++i)
            if (wanted == ctx->widgets[i].name) props = queryProperties(ctx->widgets[i]);
        cJSON_AddItemToObject(reply, "properties", props ? props : cJSON_CreateArray());
    } else {
        cJSON* all = cJSON_AddArrayToObject(reply, "all_widget_properties");
        for (uint32_t i = 0; i < ctx->widget_count; ++i)
            cJSON_AddItemToArray(all, fullProperties(ctx, i));
    }
    cJSON* echoed = request->requestString ? cJSON_Parse(request->requestString) : nullptr;
    cJSON_AddItemToObject(reply, "requestString", echoed ? echoed : cJSON_CreateNull());
    char* text = cJSON_PrintUnformatted(reply);
    cJSON_Delete(reply);
    return text;
}
