// Granularity navigation: an item iterator over the focused text (characters or words) between
// a head and a tail marker, and the level persisted in the host's configuration.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include <plog.h>

#include "srflash.h"
#include "srfocus.h"
#include "srgranularity.h"
#include "srhost.h"
#include "srmessages.h"
#include "srreadout.h"
#include "srspeech.h"
#include "srwindows.h"

namespace {

struct ItemIterator {
    std::vector<std::string> items;  // items.front() and, when complete, items.back() are markers
    size_t position = 0;
    bool secure = false;  // the items come from a password field: never logged
};

bool g_levelsReady = false;
int g_level = GRANULARITY_CHAR;
int g_readingDirection = 0;
std::optional<ItemIterator> g_iterator;
// The texts getGranularReadText made, which freeGranularText releases.
std::unordered_set<const char*> g_madeTexts;

constexpr const char* kWordSeparators = ".\n ,;:";

void discardIterator() {
    g_iterator.reset();
}

bool isMarker(size_t index) {
    return index == 0 || (g_iterator && index + 1 == g_iterator->items.size());
}

int speakItem(size_t index) {
    if (isMarker(index)) return 0;
    char* text = strdup(g_iterator->items[index].c_str());
    char* granular = getGranularReadText(text);
    if (g_iterator->secure)
        readSecureText(granular);
    else
        readText(granular);
    freeGranularText(granular);
    free(text);
    return 1;
}

int changeLevel(int step, const char* caller) {
    if (!initGranularityLevels()) {
        plog_error("E granularity_mode_manager:%s:Failed initGranularityLevels.::", caller);
        return 0;
    }
    g_level = (g_level + step + 2) % 2;
    persistGranularityLevel();
    invalidateGranularityContext();
    char* message = getGranularitySetMessage();
    if (message) readText(message);
    free(message);
    return 1;
}

void addReaderPage() {
    ScreenReaderInfo* info = getScreenReaderInfo();
    int f = info ? info->focusIndex : 0;
    char* before = f > 0 ? getPageContent(0, f - 1) : nullptr;
    if (before) addTextItems(before);
    free(before);
    if (!g_iterator) return;
    size_t p = g_iterator->items.size() - 1;
    if (p > 0 && g_level == GRANULARITY_CHAR) {
        g_iterator->items.emplace_back(" ");
        p = g_iterator->items.size() - 1;
    }
    char* rest = getPageContent(f, (info ? info->accessibleCount : 0) - 1);
    if (rest) addTextItems(rest);
    free(rest);
    if (!g_iterator) return;
    if (g_readingDirection == 1 && p + 1 < g_iterator->items.size()) ++p;
    g_iterator->position = p;
    partiallyFlashFullScreen();
}

bool addWidgetReadout() {
    AccessibleWidget* w = getCurrentWidget();
    // The readout is built without "say-as" fragments: their markup must not become items.
    disableSsmlProcessing(SSML_TAG_SAY_AS);
    GList* list = w ? getReadoutText(w) : nullptr;
    enableSsmlProcessing(SSML_TAG_SAY_AS);
    bool ok = true;
    bool first = true;
    for (const GList* e = list; e && ok; e = e->next) {
        const char* text = static_cast<const char*>(e->data);
        if (strstr(text, "<break time=\"")) continue;
        if (!first && g_level == GRANULARITY_CHAR) g_iterator->items.emplace_back(" ");
        first = false;
        char* plain = unescapeSsmlText(text);  // items are the text as it reads
        ok = plain && addTextItems(plain) == 1;
        free(plain);
    }
    g_list_free_full(list, free);
    return ok && g_iterator;
}

}  // namespace

extern "C" {

int initGranularityLevels(void) {
    if (g_levelsReady) return 1;
    int value = 0;
    if (getIntConfigOption("granularityLevel", &value) != 0) {
        plog_debug(0,
                   "D granularity_mode_manager:initGranularityLevels: Granularity level prop not "
                   "found::");
        value = 0;
    }
    g_level = value == 1 ? GRANULARITY_WORD : GRANULARITY_CHAR;
    g_levelsReady = true;
    return 1;
}

void persistGranularityLevel(void) {
    if (setIntConfigOption("granularityLevel", g_level) != 0)
        plog_error(
            "E granularity_mode_manager:persistGranularityLevel:Failed to persist granularity "
            "level.::");
}

int increaseGranularity(void) {
    return changeLevel(1, "increaseGranularity");
}

int decreaseGranularity(void) {
    return changeLevel(-1, "decreaseGranularity");
}

char* getGranularitySetMessage(void) {
    if (g_level == GRANULARITY_CHAR) return formatMessage("common", "granularity.char");
    if (g_level == GRANULARITY_WORD) return formatMessage("common", "granularity.word");
    plog_error("E granularity_mode_manager:getGranularitySetMessage invalid granularity: %d::",
               g_level);
    return nullptr;
}

void invalidateGranularityContext(void) {
    discardIterator();
}

int createCharIteratorHead(const char* text) {
    if (!text) {
        plog_error("E granularity_mode_manager:text is NULL in createIteratorHead::");
        discardIterator();
        return 0;
    }
    if (!g_iterator) return 0;
    mbstate_t state{};
    const char* p = text;
    size_t left = strlen(text);
    while (left > 0) {
        wchar_t wc = 0;
        size_t n = mbrtowc(&wc, p, left, &state);
        if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2)) {
            plog_error(
                "E granularity_mode_manager:Conversion error:invalid multibyte character in "
                "createIteratorHead::");
            discardIterator();
            return 0;
        }
        if (n == 0) break;
        g_iterator->items.emplace_back(p, n);
        p += n;
        left -= n;
    }
    return 1;
}

int createWordIteratorHead(const char* text) {
    if (!text) {
        plog_error("E granularity_mode_manager:text is NULL in createIteratorHead::");
        discardIterator();
        return 0;
    }
    if (!g_iterator) return 0;
    std::string s(text);
    size_t at = 0;
    while ((at = s.find_first_not_of(kWordSeparators, at)) != std::string::npos) {
        size_t end = s.find_first_of(kWordSeparators, at);
        g_iterator->items.push_back(s.substr(at, end == std::string::npos ? end : end - at));
        at = end;
    }
    return 1;
}

int addTextItems(const char* text) {
    return g_level == GRANULARITY_WORD ? createWordIteratorHead(text)
                                       : createCharIteratorHead(text);
}

void initGranularityHead(void) {
    if (!initGranularityLevels()) {
        plog_error(
            "E granularity_mode_manager:initGranularityHead:Failed initGranularityLevels.::");
        return;
    }
    if (g_iterator) return;
    g_iterator.emplace();
    g_iterator->items.emplace_back();  // head marker
    if (isReaderLayout()) {
        addReaderPage();
        if (g_iterator) g_iterator->items.emplace_back();
        return;
    }
    g_iterator->secure = isRoleMatchingWith(getCurrentWidget(), "password") == 1;
    if (addWidgetReadout())
        g_iterator->items.emplace_back();  // tail marker
    else
        discardIterator();
}

int gotoNextGranularityItem(void) {
    initGranularityHead();
    return moveNextElement();
}

int gotoPreviousGranularityItem(void) {
    initGranularityHead();
    return movePrevElement();
}

int moveNextElement(void) {
    if (!g_iterator || g_iterator->position + 1 >= g_iterator->items.size()) return 0;
    return speakItem(++g_iterator->position);
}

int movePrevElement(void) {
    if (!g_iterator || g_iterator->position == 0) return 0;
    return speakItem(--g_iterator->position);
}

// Items are plain text from other programs: what is spoken is always escaped for SSML, so a
// text made here replaces the item whenever escaping changes it.
char* getGranularReadText(char* text) {
    char* made = nullptr;
    if (g_level == GRANULARITY_CHAR) {
        int code = 0;
        made = getSsmlMsg(SSML_TAG_SAY_AS, &code, text);
    }
    if (!made) {
        made = escapeSsmlText(text);
        if (made && text && strcmp(made, text) == 0) {
            free(made);
            made = nullptr;
        }
    }
    if (!made) return text;
    g_madeTexts.insert(made);
    return made;
}

void freeGranularText(char* text) {
    if (!text || g_madeTexts.erase(text) == 0) return;
    free(text);
}

void resetItemIteratorToHead(void) {
    initGranularityHead();
    if (g_iterator) g_iterator->position = 0;
}

void resetItemIteratorToTail(void) {
    initGranularityHead();
    if (g_iterator) g_iterator->position = g_iterator->items.size() - 1;
}

int isPrevGranularityItemExist(void) {
    initGranularityHead();
    return g_iterator && g_iterator->position > 1;
}

int isNextGranularityItemExist(void) {
    initGranularityHead();
    return g_iterator && g_iterator->position + 2 < g_iterator->items.size();
}

void setReadingDirection(int direction) {
    g_readingDirection = direction;
}

}  // extern "C"
