// Sort-friendly forms of titles and credits: per-language rewrite rules, punctuation and white
// space normalisation.
#include <cjson/cJSON.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unicode/uchar.h>
#include <unicode/uloc.h>
#include <unicode/uregex.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "ccat_internal.h"

namespace {
// The work one match of a rule may take, in the regex engine's steps (each some thousands of
// operations): far past what a title or credit needs, short of a search that backtracks without
// end, which then fails as a failed match does.
constexpr int32_t kRuleMatchSteps = 1000;
}  // namespace

// Loads rewrite rules for one kind of text from JSON files and applies them to UTF-8 strings.
// Loading builds a set that owns one rule per language folder plus a fallback. Formatting picks a
// rule by language tag, converts the text to UTF-16, runs the rule's regex, blanks punctuation if
// the flag asks for it, collapses white space and hands back a malloc'd UTF-8 copy. The table of
// rules stays as loaded, but a compiled regex carries the state of its current search, so a run
// holds its rule's mutex throughout.
struct SortFormatData {
    // Null when the rule's "search" is empty; runRegex then leaves the text as it is.
    URegularExpression* regex = nullptr;
    std::u16string replace;
    // Counted in UTF-8 bytes, which are never fewer than the UTF-16 units of replace, so runRegex
    // can use it as an upper bound for one replacement.
    int32_t replaceUtf8Length = 0;
    pthread_mutex_t mutex;
    // Set once pthread_mutex_init has succeeded, so that the destructor does not destroy a mutex
    // that was never initialised.
    bool mutexReady = false;
    ~SortFormatData() {
        if (regex) uregex_close(regex);
        if (mutexReady) pthread_mutex_destroy(&mutex);
    }
};

struct SortFormatSet {
    std::unordered_map<std::string, std::unique_ptr<SortFormatData>> rules;
    std::unique_ptr<SortFormatData> fallback;
};

namespace {

// A file that cannot be opened gives the same empty string as an empty file; createSortFormatData
// then stops at the JSON parse.
std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// "search" with its single "%s" filled by the list; empty when the result is not the length
// that a filled "%s" gives.
bool fillExclusionList(const std::string& search, const std::string& list, std::string& out) {
    // The filled length plus one for a terminator: the two characters of "%s" go and the list
    // comes in. "^(%s) " (6) with "the|a" (5) gives 10, and the filled text has 9 characters, so 9
    // + 1 passes. The caller rules out an empty search, which keeps the subtraction from wrapping.
    const size_t bufferSize = search.size() + list.size() - 1;
    out = search;
    size_t at = out.find("%s");
    if (at != std::string::npos) out.replace(at, 2, list);
    return out.size() + 1 >= bufferSize;
}

// Returns a rule that the caller owns, or null after logging the reason. "search" and "replace"
// must both be strings, though either may be empty; "exclusionWordList" is optional.
SortFormatData* createSortFormatData(const std::string& path) {
    auto data = std::make_unique<SortFormatData>();
    int err = pthread_mutex_init(&data->mutex, nullptr);
    if (err != 0) {
        plog_error("createSortFormatData:mutex:error=%d:pthread_mutex_init failed", err);
        return nullptr;
    }
    data->mutexReady = true;
    // The strings read below point into this tree, so it has to live until the function returns.
    std::unique_ptr<cJSON, decltype(&cJSON_Delete)> json(cJSON_Parse(readWholeFile(path).c_str()),
                                                         cJSON_Delete);
    if (!json) {
        plog_error("createSortFormatData:json:file=%s:failed to load config file", path.c_str());
        return nullptr;
    }
    const char* search =
        cJSON_GetStringValue(cJSON_GetObjectItemCaseSensitive(json.get(), "search"));
    if (!search) {
        plog_error("createSortFormatData:regex:from file=%s:no regex for language", path.c_str());
        return nullptr;
    }
    if (*search) {
        std::string pattern = search;
        const char* list =
            cJSON_GetStringValue(cJSON_GetObjectItemCaseSensitive(json.get(), "exclusionWordList"));
        if (list && !fillExclusionList(search, list, pattern)) {
            plog_error("createSortFormatData:exclusionWordList:from file=%s: encoding error",
                       path.c_str());
            return nullptr;
        }
        UErrorCode status = U_ZERO_ERROR;
        UParseError parseError;
        data->regex = uregex_openC(pattern.c_str(), UREGEX_CASE_INSENSITIVE | UREGEX_UWORD,
                                   &parseError, &status);
        if (U_SUCCESS(status)) uregex_setTimeLimit(data->regex, kRuleMatchSteps, &status);
        if (U_FAILURE(status)) {
            // Closed and cleared here, so that the destructor of data does not close it a second
            // time.
            if (data->regex) uregex_close(data->regex);
            data->regex = nullptr;
            plog_error(
                "createSortFormatData:regex:regex=%s errorcode=%d in file %s:uregex_openC failed",
                pattern.c_str(), status, path.c_str());
            return nullptr;
        }
    }
    const char* replace =
        cJSON_GetStringValue(cJSON_GetObjectItemCaseSensitive(json.get(), "replace"));
    if (!replace) {
        plog_error("createSortFormatData:pattern:from file=%s:no pattern for language",
                   path.c_str());
        return nullptr;
    }
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    // The first call only measures: with no buffer ICU reports the length through an overflow
    // status, which is cleared because ICU functions do nothing when handed a failure status.
    u_strFromUTF8(nullptr, 0, &length, replace, -1, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) status = U_ZERO_ERROR;
    data->replace.resize(length);
    if (U_SUCCESS(status))
        u_strFromUTF8(data->replace.data(), length + 1, nullptr, replace, -1, &status);
    if (U_FAILURE(status)) {
        plog_error("createSortFormatData:utf16:text=%s icuerror=%d:failed to convert to UTF-16",
                   replace, status);
        return nullptr;
    }
    data->replaceUtf8Length = static_cast<int32_t>(strlen(replace));
    return data.release();
}

// The file directly in the folder becomes the fallback, and a subfolder's name becomes the
// language key of the rule inside it. A rule that fails to load is left out, so its language falls
// through to a shorter tag or the fallback.
void loadSortFormatSet(SortFormatSet* set, const char* name) {
    const std::string folder = ccat::devicePath(ccat::kFormatFolder);
    const std::string defaultPath = folder + "/" + name + ".json";
    if (defaultPath.size() < 4096) set->fallback.reset(createSortFormatData(defaultPath));
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        const std::string path = folder + "/" + entry->d_name + "/" + name + ".json";
        struct stat info {};
        // Checking first keeps entries without this file from being logged as broken rules. The
        // default file is itself such an entry: for the name "title", "title.json/title.json" does
        // not exist.
        if (path.size() >= 4096 || stat(path.c_str(), &info) != 0) continue;
        if (SortFormatData* rule = createSortFormatData(path))
            set->rules[entry->d_name].reset(rule);
    }
    closedir(dir);
}

// Drops the last subtag of a BCP 47 tag, and a one-character subtag left before it.
bool shortenTag(std::string& tag) {
    size_t dash = tag.rfind('-');
    if (dash == std::string::npos) return false;
    tag.erase(dash);
    // "ja-x-sort" first becomes "ja-x"; the lone "x" only introduces what followed it, so it goes
    // too and leaves "ja".
    dash = tag.rfind('-');
    if (dash != std::string::npos && tag.size() - dash - 1 == 1) tag.erase(dash);
    return true;
}

// Returns a pointer that the set still owns, or null when nothing matches and there is no
// fallback. The language is tried as given, then as a BCP 47 tag that loses subtags from the end:
// "zh_TW" looks up "zh_TW", "zh-TW" and "zh" in turn.
SortFormatData* chooseRule(SortFormatSet* set, const char* language) {
    if (!*language) return set->fallback.get();
    auto hit = set->rules.find(language);
    if (hit != set->rules.end()) return hit->second.get();
    char tag[ULOC_FULLNAME_CAPACITY];
    UErrorCode status = U_ZERO_ERROR;
    uloc_toLanguageTag(language, tag, sizeof tag, true, &status);
    // The warning means that the tag filled the buffer with no terminator, so building a string
    // from it would read past the end.
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING) return set->fallback.get();
    std::string candidate = tag;
    do {
        hit = set->rules.find(candidate);
        if (hit != set->rules.end()) return hit->second.get();
    } while (shortenTag(candidate));
    return set->fallback.get();
}

// Replaces every match of the rule in text; 0 or the failure code.
int runRegex(SortFormatData* rule, std::u16string& text) {
    if (!rule || !rule->regex) return 0;
    pthread_mutex_lock(&rule->mutex);
    UErrorCode status = U_ZERO_ERROR;
    // ICU keeps a pointer to these characters instead of copying them, so text must not change
    // until the replacement is done; the result is therefore built in a separate string and
    // swapped in.
    uregex_setText(rule->regex, text.data(), static_cast<int32_t>(text.size()), &status);
    const bool found = U_SUCCESS(status) && uregex_find(rule->regex, 0, &status);
    int code = 0;
    // Running out of the step limit also ends here, as code 4; a failure during the replacement
    // gives code 2.
    if (U_FAILURE(status)) {
        plog_error("runRegex:regex:icu errorcode=%d:failed to run regex", status);
        code = 4;
    } else if (found) {
        // Room for the whole text and one replacement, plus a spare unit that ICU is not told
        // about. Output beyond that capacity comes back as a failure status.
        std::u16string out(text.size() + rule->replaceUtf8Length + 1, u'\0');
        int32_t n = uregex_replaceAll(rule->regex, rule->replace.data(),
                                      static_cast<int32_t>(rule->replace.size()), out.data(),
                                      static_cast<int32_t>(out.size() - 1), &status);
        if (U_FAILURE(status)) {
            plog_error("runRegex:msgformat:icu errorcode=%d:u_formatMessage failed", status);
            code = 2;
        } else {
            out.resize(n);
            text.swap(out);
        }
    }
    uregex_reset(rule->regex, 0, &status);
    pthread_mutex_unlock(&rule->mutex);
    return code;
}

bool blanksPunctuation(UChar32 c) {
    switch (u_charType(c)) {
        case U_SPACE_SEPARATOR:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
        case U_CONTROL_CHAR:
        case U_PRIVATE_USE_CHAR:
        case U_SURROGATE:
        case U_DASH_PUNCTUATION:
        case U_START_PUNCTUATION:
        case U_END_PUNCTUATION:
        case U_CONNECTOR_PUNCTUATION:
        case U_OTHER_PUNCTUATION:
        case U_INITIAL_PUNCTUATION:
        case U_FINAL_PUNCTUATION:
        case U_MATH_SYMBOL:
        case U_CURRENCY_SYMBOL:
        case U_MODIFIER_SYMBOL:
        case U_OTHER_SYMBOL:
            // The ASCII apostrophe stays, so "Don't" remains one word; the curly U+2019 counts as
            // final punctuation and becomes a blank.
            return c != u'\'';
        default:
            return false;
    }
}

// Punctuation and symbols become blanks, format characters go. A well-formed surrogate pair is
// judged as the character it encodes.
void punctuationPass(std::u16string& text) {
    std::u16string out;
    out.reserve(text.size());
    for (int32_t i = 0, n = static_cast<int32_t>(text.size()); i < n;) {
        const int32_t start = i;
        UChar32 c;
        U16_NEXT(text.data(), i, n, c);
        // Dropped without a blank, so a soft hyphen inside a word does not split it, whereas
        // "co-op" becomes "co op".
        if (u_charType(c) == U_FORMAT_CHAR) continue;
        if (blanksPunctuation(c))
            out.push_back(u' ');
        else
            out.append(text, start, i - start);
    }
    text.swap(out);
}

// A blank is written only when a visible character follows, and only after earlier output, so runs
// shrink to one and both ends are trimmed: "  The   Hobbit " gives "The Hobbit".
void normaliseSpaces(std::u16string& text) {
    std::u16string out;
    bool pendingBlank = false;
    for (char16_t c : text) {
        if (u_isspace(c)) {
            pendingBlank = !out.empty();
            continue;
        }
        if (pendingBlank) out.push_back(u' ');
        pendingBlank = false;
        out.push_back(c);
    }
    text.swap(out);
}

int formatInternal(SortFormatData* rule, int flags, const char* text, size_t textLength,
                   std::u16string& utf16) {
    UErrorCode status = U_ZERO_ERROR;
    // Keeps the length within int32_t for the casts below; such a text gets the out-of-memory
    // code.
    if (textLength > INT32_MAX / 2) {
        plog_error("formatInternal:oom::out of memory");
        return 3;
    }
    int32_t length = 0;
    u_strFromUTF8(nullptr, 0, &length, text, static_cast<int32_t>(textLength), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) status = U_ZERO_ERROR;
    if (U_SUCCESS(status)) {
        utf16.resize(length);
        u_strFromUTF8(utf16.data(), length + 1, nullptr, text, static_cast<int32_t>(textLength),
                      &status);
    }
    if (U_FAILURE(status)) {
        plog_error("formatInternal:utf16:text=%.*s icuerror=%d:failed to convert to UTF-16",
                   static_cast<int>(textLength), text, status);
        return 2;
    }
    // The rule runs first, so its pattern sees the original punctuation and spacing. White space
    // comes last because the other steps can leave runs of blanks: "AC/DC: Live" turns into "AC DC
    // Live" before it is collapsed.
    int code = runRegex(rule, utf16);
    if (code != 0) return code;
    if (flags & SORT_FORMAT_PUNCTUATION) punctuationPass(utf16);
    normaliseSpaces(utf16);
    return 0;
}

}  // namespace

// Gives a set even when no rule file could be loaded; formatting with it still normalises white
// space.
extern "C" SortFormatSet* sortFriendlyFormatCreate(const char* name) {
    if (!name || !*name) return nullptr;
    auto* set = new (std::nothrow) SortFormatSet;
    if (!set) {
        plog_error("sortFriendlyFormatCreate:oom::out of memory");
        return nullptr;
    }
    loadSortFormatSet(set, name);
    return set;
}

extern "C" void sortFriendlyFormatDestroy(SortFormatSet* set) {
    delete set;
}

// Returns 0 with a terminated string in *out that the caller must free(), or a code: 1 for a null
// argument, 2 for a failed conversion or replacement, 3 for memory or length, 4 for a failed
// search. With code 1 *out is not touched; with the others it is null.
extern "C" int sortFriendlyFormat(SortFormatSet* set, const char* language, int flags,
                                  const char* text, size_t textLength, char** out) {
    if (!set || !language || !text || !out) return 1;
    *out = nullptr;
    std::u16string utf16;
    int code = formatInternal(chooseRule(set, language), flags, text, textLength, utf16);
    if (code != 0) {
        plog_error("sortFriendlyFormat:fail:text=%.*s errorcode=%d:formatInternal failed",
                   static_cast<int>(textLength), text, code);
        return code;
    }
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strToUTF8(nullptr, 0, &length, utf16.data(), static_cast<int32_t>(utf16.size()), &status);
    char* result = static_cast<char*>(malloc(static_cast<size_t>(length) + 1));
    if (!result) {
        plog_error("sortFriendlyFormat:oom::out of memory");
        return 3;
    }
    // The measuring call above normally leaves an overflow status, which would turn the real
    // conversion into a no-op.
    status = U_ZERO_ERROR;
    u_strToUTF8(result, length + 1, nullptr, utf16.data(), static_cast<int32_t>(utf16.size()),
                &status);
    *out = result;
    return 0;
}
