// The screen reader's widget query ("uiQueryHash") and the reading-statistics reports of the
// keyboard languages shown and switched to.
#include <cstring>
#include <list>
#include <string>
#include <utility>

#include "kb_internal.h"
#include "kb_ipc.h"

namespace {

// The limit applies to each of the two lists separately.
constexpr size_t kMaxCachedTexts = 100;

// Event texts already built, newest first, per kind (0 displayed, 1 changed).
std::list<std::pair<std::string, std::string>> s_event_texts[2];

// cJSON prints compactly; the service expects one blank after every colon and comma between
// members, so the blanks are added outside of strings.
std::string spaced(const char* compact) {
    std::string out;
    // escaped marks the character after a backslash, so a quote written as \" does not end the
    // string. {"a":"x:y","b":true} becomes {"a": "x:y", "b": true}, with the colon inside the
    // value untouched.
    bool inString = false, escaped = false;
    for (const char* p = compact; *p; ++p) {
        out += *p;
        if (inString) {
            if (escaped)
                escaped = false;
            else if (*p == '\\')
                escaped = true;
            else if (*p == '"')
                inString = false;
        } else if (*p == '"') {
            inString = true;
        } else if (*p == ':' || *p == ',') {
            out += ' ';
        }
    }
    return out;
}

// For "de" and a change the text is {"context": "Settings", "settingID": "DeviceKeyboard",
// "state": "de", "isChanged": true}. The member order follows the order of the calls below.
bool buildEventText(int changed, const char* language, std::string& out) {
    cJSON* root = cJSON_CreateObject();
    if (!root) return false;
    cJSON_AddStringToObject(root, "context", "Settings");
    cJSON_AddStringToObject(root, "settingID", "DeviceKeyboard");
    cJSON_AddStringToObject(root, "state", language);
    cJSON_AddBoolToObject(root, "isChanged", changed != 0);
    char* text = cJSON_PrintUnformatted(root);
    cJSON_Delete(root);
    if (!text) return false;
    out = spaced(text);
    cJSON_free(text);
    return true;
}

// The pointer returned leads into the cache. Adding entries to a std::list does not move the
// others, but the clear below destroys them, so a caller should use the text before asking for
// another. Null means the text could not be built.
const std::string* cachedEventText(int changed, const char* language) {
    auto& cache = s_event_texts[changed ? 1 : 0];
    for (const auto& entry : cache) {
        if (entry.first == language) return &entry.second;
    }
    std::string text;
    if (!buildEventText(changed, language, text)) return nullptr;
    // With 100 texts held, the next new language empties the list and becomes its only entry, so a
    // list never exceeds 100. Lookups that hit the cache do not get this far.
    if (cache.size() > kMaxCachedTexts - 1) {
        plog_error("def:kb:length=%d:List of used readingstreams events grew unexpectedly long",
                   static_cast<int>(cache.size()));
        cache.clear();
    }
    cache.emplace_front(language, std::move(text));
    return &cache.front().second;
}

// A widget without a name is logged and skipped, while a failed allocation stops the walk. Null
// widgets count as an empty list and succeed.
bool appendNames(cJSON* list, const cJSON* widgets) {
    for (const cJSON* w = widgets ? widgets->child : nullptr; w; w = w->next) {
        const cJSON* name = cJSON_GetObjectItemCaseSensitive(w, "name");
        if (!cJSON_IsString(name)) {
            plog_error("def:kb:%s:Missing name from a widget", "prv_list_widgets");
            continue;
        }
        cJSON* item = cJSON_CreateString(name->valuestring);
        if (!item) {
            plog_error("def:kb:%s:Could not create json string", "prv_list_widgets");
            return false;
        }
        cJSON_AddItemToArray(list, item);
    }
    return true;
}

bool appendAll(cJSON* list, const cJSON* widgets) {
    for (const cJSON* w = widgets ? widgets->child : nullptr; w; w = w->next) {
        // A cJSON item carries its own sibling links, so it can sit in only one list. Adding w
        // itself would tear it out of the global widget tree, hence the deep copy.
        cJSON* copy = cJSON_Duplicate(w, 1);
        if (!copy) {
            plog_error("def:kb:%s:Could not create widget reference", "prv_list_and_query_widgets");
            return false;
        }
        cJSON_AddItemToArray(list, copy);
    }
    return true;
}

// The result points into the tree that was passed in, here one of the globals, so it may be used
// only while the lock is held.
const cJSON* findWidget(const cJSON* widgets, const char* wanted) {
    for (const cJSON* w = widgets ? widgets->child : nullptr; w; w = w->next) {
        const cJSON* name = cJSON_GetObjectItemCaseSensitive(w, "name");
        if (!cJSON_IsString(name)) {
            plog_error("def:kb:%s:Missing name in widget", "prv_query_widgets");
            continue;
        }
        if (strcmp(name->valuestring, wanted) == 0) return w;
    }
    return nullptr;
}

// Builds the reply object for a mode under g_mutex; false when the query failed.
bool answerMode(const char* mode, const char* widget, cJSON* out, cJSON* list) {
    const cJSON* candidates = globals.candidate_area_widgets;
    const cJSON* keys = globals.keyboard_layout_widgets;
    if (strcmp(mode, "list_widgets") == 0) {
        // Names from the candidate area come before those of the keys, and a failure in the first
        // part skips the second.
        bool ok = appendNames(list, candidates) && appendNames(list, keys);
        if (!ok) plog_error("def:kb:err=%d:Failed to list widgets", 1);
        // Added as a reference because queryValue still owns list and deletes it separately.
        // Adding it outright would free it twice. The other modes do the same.
        cJSON_AddItemReferenceToObject(out, "widgets", list);
        return ok;
    }
    if (strcmp(mode, "list_and_query_widgets") == 0) {
        bool ok = appendAll(list, candidates) && appendAll(list, keys);
        if (!ok) plog_error("def:kb:err=%d:Failed to list-and-query widgets", 1);
        cJSON_AddItemReferenceToObject(out, "all_widget_properties", list);
        return ok;
    }
    if (strcmp(mode, "query_widgets") == 0) {
        // The candidate area is searched first and so wins if both areas have a widget of this
        // name.
        const cJSON* found = findWidget(candidates, widget);
        if (!found) found = findWidget(keys, widget);
        cJSON* copy = found ? cJSON_Duplicate(found, 1) : nullptr;
        if (found && !copy) {
            plog_error("def:kb:err=%d:Failed to query widgets", 1);
            return false;
        }
        // A name that matches nothing is not a failure: the list stays empty and the answer is
        // {"properties":[]}.
        if (copy) cJSON_AddItemToArray(list, copy);
        cJSON_AddItemReferenceToObject(out, "properties", list);
        return true;
    }
    // A mode that matches none of the above leaves out empty, so the reply value is "{}".
    return true;
}

// The reply's "value": the printed answer, or null (with no failure when hidden).
char* queryValue(const char* mode, const char* widget, bool& failed) {
    cJSON* out = cJSON_CreateObject();
    cJSON* list = cJSON_CreateArray();
    if (!out) plog_error("def:kb:%s:Could not create out_obj.", "prv_keyboard_uiQuery_hash");
    if (!list) plog_error("def:kb:%s:Could not create value_list", "prv_keyboard_uiQuery_hash");
    char* text = nullptr;
    failed = !out || !list;
    if (!failed) {
        // Held until the answer is printed, so the visibility test and the widgets read belong to
        // the same state of the keyboard.
        kb::Lock hold;
        if (!globals.show) {
            KB_DEBUG(
                "def:Keyboard is not visible, no widgets to return: keyboard_show=%d (%s:%s:%d)",
                globals.show);
        } else if (answerMode(mode, widget, out, list)) {
            text = cJSON_PrintUnformatted(out);
        } else {
            failed = true;
        }
    }
    // cJSON_Delete accepts null, so this also covers the case where just one of the two could be
    // created. The printed text is separate memory, which the caller frees with cJSON_free.
    cJSON_Delete(out);
    cJSON_Delete(list);
    return text;
}

}  // namespace

namespace kb {

SipcStatus prv_keyboard_uiQuery_hash(SipcHandleStruct*, const char* name,
                                     SipcHasharrayHandleStruct* input,
                                     SipcHasharrayHandleStruct* output, void*) {
    // Each exit returns sipcErrNone. Problems show up only in the log and in what is missing from
    // the output.
    if (!name || strcmp(name, "uiQueryHash") != 0) {
        KB_DEBUG("def:Incorrect property name: propertyName=%s (%s:%s:%d)", name ? name : "null");
        return sipcErrNone;
    }
    int exported;
    {
        Lock hold;
        // Copied under the lock so that the test and the debug line below use one value without
        // holding it.
        exported = globals.export_widget_info;
    }
    if (!exported) {
        KB_DEBUG("def:Screen reader is not available. export_widget_info=%d (%s:%s:%d)", exported);
        return sipcErrNone;
    }
    int index = 0;
    // index names the hash that receives the whole reply. If it cannot be added there is nowhere
    // to put one, and the function stops.
    SipcStatus status = SipcHasharrayAddHash(output, &index);
    if (status != sipcErrNone) {
        plog_error("def:kb:err=%d:Failed to add hash to out handle", static_cast<int>(status));
        return sipcErrNone;
    }
    const char* request = nullptr;
    const char* mode = nullptr;
    const char* widget = nullptr;
    status = SipcHasharrayGetString(input, 0, "requestString", &request);
    if (status != sipcErrNone) {
        KB_DEBUG("def:Did not get requestString from hasharray, status=%d (%s:%s:%d)",
                 static_cast<int>(status));
        request = nullptr;
    }
    std::string requestCopy = request ? request : "";
    // Keeps a missing requestString apart from an empty one: the empty string is echoed in the
    // reply, the missing one is left out.
    bool haveRequest = request != nullptr;
    status = SipcHasharrayGetString(input, 0, "mode", &mode);
    // A missing mode or widget name clears go instead of returning, so the asker still gets
    // "absolute" and its requestString, only without a "value".
    bool go = true;
    if (status != sipcErrNone || !mode) {
        plog_error("def:kb:err=%d:Failed to get mode from hasharray", static_cast<int>(status));
        go = false;
    } else if (strcmp(mode, "query_widgets") == 0) {
        // The widget name is required for query_widgets alone. In the other modes widget stays
        // null, and answerMode does not read it.
        status = SipcHasharrayGetString(input, 0, "widget", &widget);
        if (status != sipcErrNone || !widget) {
            plog_error("def:kb:err=%d:Failed to get widget name for query_widgets request",
                       static_cast<int>(status));
            go = false;
        }
    }
    if (go) {
        bool failed = false;
        char* text = queryValue(mode, widget, failed);
        if (text) {
            status = SipcHasharrayPutString(output, index, "value", text);
            if (status != sipcErrNone)
                plog_error("def:kb:err=%d:Failed to put value in hash array",
                           static_cast<int>(status));
            cJSON_free(text);
        } else if (!failed) {
            plog_error("def:kb:%s:Could not create out_str", "prv_keyboard_uiQuery_hash");
        }
    }
    SipcHasharrayPutString(output, index, "absolute", "false");
    if (haveRequest) SipcHasharrayPutString(output, index, "requestString", requestCopy.c_str());
    return sipcErrNone;
}

}  // namespace kb

// Sends one report and waits for nothing but the call's status. A changed value of 0 means the
// keyboard was shown and any other that it was switched to. Returns 0 when the service accepted
// the call, else -1.
extern "C" int ipc_readingstreams_send_event(int changed, const char* language) {
    if (!language) {
        plog_error("def:kb:%s:null is passed for language parameter",
                   "ipc_readingstreams_send_event");
        return -1;
    }
    const std::string* text = cachedEventText(changed, language);
    SipcHandleStruct* handle = kb::ipcHandle();
    if (!text || !handle) return -1;
    SipcHasharrayHandleStruct* input = SipcHasharrayNew(handle);
    if (!input) return -1;
    int index = 0;
    SipcHasharrayAddHash(input, &index);
    SipcHasharrayPutString(input, index, "settingsParams", text->c_str());
    SipcHasharrayHandleStruct* output = nullptr;
    SipcStatus status = SipcAccessHasharrayProperty(handle, "com.vexo33.readingstreams",
                                                    "recordSetting", input, &output);
    // The service may leave output null, for instance when the call fails. Both arrays are
    // released here on success and on failure alike.
    if (output) SipcHasharrayDestroy(output);
    SipcHasharrayDestroy(input);
    return status == sipcErrNone ? 0 : -1;
}

extern "C" int ipc_readingstreams_send_display_kb_event(const char* language) {
    return ipc_readingstreams_send_event(0, language);
}

extern "C" int ipc_readingstreams_send_switch_kb_event(const char* language) {
    return ipc_readingstreams_send_event(1, language);
}

// lang_set_language calls this once the new language is stored and ignores the result, so a failed
// report does not undo the switch.
extern "C" int ipc_handle_language_set_event(const char* language) {
    return ipc_readingstreams_send_switch_kb_event(language);
}
