// What the screen reader's road tests share: window records, spoken words, query answers.
#include "road_util.h"

#include <glib.h>

#include <cjson/cJSON.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "srreadout.h"
#include "zelm.h"

namespace srroad {

namespace {

// Carries a road test's data between the X server, the reader and the speech service. Query
// replies enter through keepQueryAnswers, which stores their printed form under the request id;
// answered and answerTo look it up there, and queriedNames reduces such a text to widget names.
// The reply callback and the test share this map, so each access holds g_answersLock. Reading an
// answer leaves it in place.
std::mutex g_answersLock;
std::map<uint32_t, std::string> g_answers;  // by request id

}  // namespace

// A reply of another mode, or of none, is passed on untouched. A "query_widgets" reply ends here:
// list, holder, mode and reply are all freed, so the caller must not use it afterwards.
int keepQueryAnswers(ZelmReply* reply) {
    if (!reply->mode || strcmp(reply->mode, "query_widgets") != 0)
        return static_cast<int>(handleWidgetQueryResponse(reply));
    // An empty list is a null pointer and is stored as "(none)", which keeps it apart from the
    // empty string answerTo gives for an unknown id.
    char* text = *reply->widgets ? cJSON_PrintUnformatted(*reply->widgets) : nullptr;
    {
        std::lock_guard hold(g_answersLock);
        g_answers[reply->requestId] = text ? text : "(none)";
    }
    cJSON_free(text);
    cJSON_Delete(*reply->widgets);
    free(reply->widgets);
    free(reply->mode);
    free(reply);
    return 0;
}

bool answered(uint32_t requestId) {
    std::lock_guard hold(g_answersLock);
    return g_answers.count(requestId) != 0;
}

std::string answerTo(uint32_t requestId) {
    std::lock_guard hold(g_answersLock);
    auto found = g_answers.find(requestId);
    return found == g_answers.end() ? std::string() : found->second;
}

std::string windowRecord(Display* display, Window window) {
    char* title = nullptr;
    XFetchName(display, window, &title);
    XWindowAttributes a{};
    XGetWindowAttributes(display, window, &a);
    cJSON* hints = parseWindowTitle(title);
    cJSON* record = cJSON_CreateObject();
    cJSON_AddStringToObject(record, "name", title ? title : "");
    // The cJSON lookups accept null, so a title without hints gives an empty layer and id.
    const cJSON* layer = cJSON_GetObjectItemCaseSensitive(hints, "L");
    const cJSON* id = cJSON_GetObjectItemCaseSensitive(hints, "ID");
    cJSON_AddStringToObject(record, "layer", cJSON_IsString(layer) ? layer->valuestring : "");
    cJSON_AddStringToObject(record, "id", cJSON_IsString(id) ? id->valuestring : "");
    cJSON_AddNumberToObject(record, "windowId", static_cast<double>(window));
    cJSON_AddNumberToObject(record, "x", a.x);
    cJSON_AddNumberToObject(record, "y", a.y);
    cJSON_AddNumberToObject(record, "width", a.width);
    cJSON_AddNumberToObject(record, "height", a.height);
    char* text = cJSON_PrintUnformatted(record);
    std::string out = text ? text : "";
    cJSON_free(text);
    cJSON_Delete(record);
    cJSON_Delete(hints);
    if (title) XFree(title);
    return out;
}

// Only ASCII letters and digits make words, in any locale: "Save, button|OK" gives Save, button
// and OK, while "don't" gives don and t.
std::vector<std::string> wordsOf(const std::string& text) {
    std::vector<std::string> out;
    std::string word;
    for (char c : text) {
        if (g_ascii_isalnum(c)) {
            word += c;
        } else if (!word.empty()) {
            out.push_back(word);
            word.clear();
        }
    }
    if (!word.empty()) out.push_back(word);
    return out;
}

Utterance readOutAndHear(SpeechService& speech, const std::string& readout) {
    // Counted before the request goes out, so an earlier utterance can't pass for this one: after
    // two, it waits for a third.
    size_t before = speech.count();
    readOutWidgetInformation(strdup(readout.c_str()));
    auto spoken = speech.waitFor(before + 1);
    return spoken.size() > before ? spoken.back() : Utterance{};
}

std::string queriedNames(const std::string& answerText) {
    cJSON* answer = cJSON_Parse(answerText.c_str());
    const cJSON* properties = cJSON_GetObjectItemCaseSensitive(answer, "properties");
    std::string names;
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, properties) {
        const cJSON* name = cJSON_GetObjectItemCaseSensitive(item, "name");
        names += std::string(names.empty() ? "" : ",") +
                 (cJSON_IsString(name) ? name->valuestring : "?");
    }
    // "(none)" doesn't parse and comes back as it is; an item without a name shows as "?", as in
    // "ok,?".
    std::string out = cJSON_IsArray(properties) ? names : answerText;
    cJSON_Delete(answer);
    return out;
}

}  // namespace srroad
