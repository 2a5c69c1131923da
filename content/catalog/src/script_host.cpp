// Lua script VMs of the catalog: their creation and closing, and the native functions every VM
// offers to the scripts.
#include <hanzipinyin.h>
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>
#include <lua5.1/lualib.h>
#include <sqlite3.h>
#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/uloc.h>
#include <unicode/uscript.h>
#include <unicode/ustring.h>
#include <unistd.h>
#include <uuid/uuid.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "ccat_internal.h"

namespace {

constexpr int kDetectorUnits = 512;

CatalogContext* contextOf(lua_State* vm) {
    return static_cast<CatalogContext*>(lua_touserdata(vm, lua_upvalueindex(1)));
}

CatalogContext* requireContext(lua_State* vm) {
    CatalogContext* context = contextOf(vm);
    if (!context) {
        plog_error("scn:gdnull::gd is NULL");
        luaL_error(vm, "gd is NULL");
    }
    return context;
}

int getUuid(lua_State* vm) {
    requireContext(vm);
    uuid_t id;
    char text[37];
    uuid_generate_random(id);
    uuid_unparse_lower(id, text);
    lua_pushstring(vm, text);
    return 1;
}

int sendChangeNotification(lua_State* vm) {
    CatalogContext* context = requireContext(vm);
    if (write(context->notifyFd, "X", 1) != 1) {
        const int err = errno;
        plog_error("scn:wrerr:errno=%s(%d):write() failed", plog_errno_name(err), err);
        luaL_error(vm, "write() failed with errno %s (%d)", plog_errno_name(err), err);
    }
    return 0;
}

void pushMatches(lua_State* vm, SearchBridgeMatch** matches) {
    lua_newtable(vm);
    for (SearchBridgeMatch** m = matches; m && *m; ++m) {
        if (!(*m)->key) continue;
        lua_pushstring(vm, (*m)->key);
        lua_newtable(vm);
        lua_pushnumber(vm, (*m)->matchCount);
        lua_setfield(vm, -2, "matchCount");
        lua_pushboolean(vm, (*m)->metadataMatches != 0);
        lua_setfield(vm, -2, "metadataMatches");
        if ((*m)->matchTexts) {
            lua_newtable(vm);
            for (int i = 0; i < (*m)->matchCount; ++i) {
                lua_pushstring(vm, (*m)->matchTexts[i] ? (*m)->matchTexts[i] : "");
                lua_rawseti(vm, -2, i + 1);
            }
            lua_setfield(vm, -2, "matches");
        }
        lua_settable(vm, -3);
    }
}

int search(lua_State* vm) {
    const int top = lua_gettop(vm);
    std::string term = luaL_checkstring(vm, 1);
    std::string filter;
    const bool hasFilter = top >= 2 && lua_isstring(vm, 2);
    if (hasFilter) filter = lua_tostring(vm, 2);
    lua_settop(vm, 0);
    const char* filters[2] = {hasFilter ? filter.c_str() : nullptr, nullptr};
    SearchBridgeRequest request{};
    request.term = term.c_str();
    request.filters = hasFilter ? filters : nullptr;
    unsigned char result = 0;
    if (si_bridge_search) si_bridge_search(&request, &result);
    pushMatches(vm, request.matches);
    lua_newtable(vm);
    int n = 0;
    for (char** b = request.listB; b && *b; ++b) {
        lua_pushstring(vm, *b);
        lua_rawseti(vm, -2, ++n);
    }
    int countA = 0;
    for (void** a = request.listA; a && *a; ++a) ++countA;
    lua_pushinteger(vm, countA);
    request.term = nullptr;
    if (si_bridge_free_search_jni_content) si_bridge_free_search_jni_content(&request);
    return 3;
}

int contentTypeCode(const char* mime) {
    if (!mime) return 0;
    struct {
        const char* text;
        bool prefix;
        int code;
    } const rows[] = {
        {"application/x-vzt-ebook", true, 8},
        {"application/x-pexapocket", true, 1},
        {"application/x-pexa8", true, 7},
        {"application/x-gizel", true, 2},
        {"application/pdf", false, 3},
        {"text/html", false, 4},
        {"text/plain", false, 5},
    };
    for (const auto& r : rows)
        if (r.prefix ? strncmp(mime, r.text, strlen(r.text)) == 0 : strcmp(mime, r.text) == 0)
            return r.code;
    return 0;
}

// Copies of the Lua strings at the given stack indexes (null for anything else).
std::vector<std::string> stringArgs(lua_State* vm, int count, std::vector<bool>& present) {
    std::vector<std::string> out(count);
    present.assign(count, false);
    for (int i = 0; i < count; ++i)
        if (lua_type(vm, i + 1) == LUA_TSTRING || lua_type(vm, i + 1) == LUA_TNUMBER) {
            out[i] = lua_tostring(vm, i + 1);
            present[i] = true;
        }
    return out;
}

int indexTitle(lua_State* vm) {
    std::vector<bool> has;
    auto args = stringArgs(vm, 7, has);
    auto at = [&](int i) { return has[i] ? args[i].c_str() : nullptr; };
    plog_debug(0, "CIIM_LUA_CCAT_C_INDEX_TITLE::vuvi=%s,cdeType=%s, language = %s:",
               at(0) ? at(0) : "NULL", at(1) ? at(1) : "NULL", at(5) ? at(5) : "NULL");
    unsigned char result = 0;
    if (si_bridge_index_title)
        si_bridge_index_title(at(0), at(1), at(2), at(3), at(4), at(5), contentTypeCode(at(6)),
                              &result);
    return 0;
}

int deleteIndex(lua_State* vm) {
    std::vector<bool> has;
    auto args = stringArgs(vm, 1, has);
    unsigned char result = 0;
    if (si_bridge_delete_title) si_bridge_delete_title(has[0] ? args[0].c_str() : nullptr, &result);
    return 0;
}

int installIcuCollatorWith(lua_State* vm, CatalogContext* context) {
    sqlite3* db = get_db_ptr_from_lua_stack(vm);
    int rc = installICUCollator(db, context);
    if (rc != SQLITE_OK) luaL_error(vm, "sqlite3 returned %d in installICUCollator()", rc);
    return 0;
}

int installIcuCollator(lua_State* vm) {
    return installIcuCollatorWith(vm, contextOf(vm));
}

int ctrlCharsStrip(lua_State* vm) {
    if (lua_type(vm, 1) != LUA_TSTRING) return 0;
    size_t length = 0;
    const char* text = lua_tolstring(vm, 1, &length);
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const char next = (c < 0x20 || c == 0x7f) ? ' ' : static_cast<char>(c);
        if (next == ' ' && !out.empty() && out.back() == ' ') continue;
        out.push_back(next);
    }
    if (out.size() > 1 && out.back() == ' ') out.pop_back();
    if (out == " " && length > 0) {
        // a text of nothing but blanks and controls: its run is both at the start and the end
        out.clear();
    }
    lua_pushlstring(vm, out.data(), out.size());
    return 1;
}

int spaceCharsStrip(lua_State* vm) {
    if (lua_type(vm, 1) != LUA_TSTRING) return 0;
    size_t length = 0;
    const char* text = lua_tolstring(vm, 1, &length);
    std::string out;
    for (size_t i = 0; i < length; ++i)
        if (text[i] != ' ') out.push_back(text[i]);
    lua_pushlstring(vm, out.data(), out.size());
    return 1;
}

int normalizedMetadata(lua_State* vm) {
    std::vector<bool> has;
    auto args = stringArgs(vm, 2, has);
    char* r = si_bridge_get_unicode_normalized_metadata
                  ? si_bridge_get_unicode_normalized_metadata(has[0] ? args[0].c_str() : nullptr,
                                                              has[1] ? args[1].c_str() : nullptr)
                  : nullptr;
    lua_pushstring(vm, r ? r : "");
    return 1;
}

int normalizedWords(lua_State* vm) {
    std::vector<bool> has;
    auto args = stringArgs(vm, 1, has);
    char* r =
        si_bridge_unicode_normalized_words_for_search_term
            ? si_bridge_unicode_normalized_words_for_search_term(has[0] ? args[0].c_str() : nullptr)
            : nullptr;
    lua_pushstring(vm, r ? r : "");
    return 1;
}

// The text is the last argument; the book language the one before it when that is a string.
bool detectorArgs(lua_State* vm, std::string& language, std::string& text, bool& hasLanguage) {
    const int top = lua_gettop(vm);
    if (top < 1 || lua_type(vm, top) != LUA_TSTRING) return false;
    text = lua_tostring(vm, top);
    hasLanguage = top >= 2 && lua_type(vm, top - 1) == LUA_TSTRING;
    language = hasLanguage ? lua_tostring(vm, top - 1) : "";
    return true;
}

int languageDetector(lua_State* vm) {
    std::string language, text;
    bool hasLanguage = false;
    if (!detectorArgs(vm, language, text, hasLanguage)) {
        plog_error("INPUT IS NOT STRING:language_detector_lua::");
        return 0;
    }
    if (language.empty()) {
        // The collate category names the locale the catalog follows (its numbers stay "C").
        const char* locale = setlocale(LC_COLLATE, nullptr);
        std::string current = locale ? locale : "";
        char minimal[ULOC_FULLNAME_CAPACITY] = "";
        char tag[10] = "";
        UErrorCode status = U_ZERO_ERROR;
        uloc_minimizeSubtags(current.c_str(), minimal, sizeof minimal, &status);
        if (U_SUCCESS(status)) uloc_getLanguage(minimal, tag, sizeof tag, &status);
        if (U_FAILURE(status) || !*tag) {
            plog_error(
                "language_detector_lua:get languageTag from Locale failed. :languageLocale=%s; "
                "languageTag=%s:%s",
                current.c_str(), tag, u_errorName(status));
            snprintf(tag, sizeof tag, "%s", current.c_str());
        }
        language = tag;
    }
    UChar units[kDetectorUnits];
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8(units, kDetectorUnits, &length, text.c_str(), -1, &status);
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING) {
        plog_error("language_detector_lua:get UChar input string from UTF8 failed. :input=%s:%s",
                   text.c_str(), u_errorName(status));
        return 0;
    }
    std::string tag = "en";
    for (int32_t i = 0; i < length; ++i) {
        if (!u_isalpha(units[i])) continue;
        UErrorCode scriptStatus = U_ZERO_ERROR;
        UScriptCode script = uscript_getScript(units[i], &scriptStatus);
        if (U_FAILURE(scriptStatus)) {
            plog_error("language_detector_lua:get script from codepoint failed. :codePoint=0x%x:%s",
                       units[i], u_errorName(scriptStatus));
            continue;
        }
        if (script == USCRIPT_HIRAGANA || script == USCRIPT_KATAKANA) {
            tag = "ja";
            break;
        }
        if (script == USCRIPT_HAN) tag = "zh";
    }
    const std::string cut = language.substr(0, 9);
    if (tag == "zh" && language.compare(0, 2, "ja") == 0) tag = cut;
    if (tag == "en" && language.compare(0, 2, "ja") != 0 && language.compare(0, 2, "zh") != 0) {
        tag = cut;
        if (cut.size() < language.size())
            plog_warn("language_detector_lua:language tag truncated :tag = %s:", tag.c_str());
    }
    lua_pushstring(vm, tag.c_str());
    return 1;
}

int directionDetector(lua_State* vm) {
    const int top = lua_gettop(vm);
    if (top < 1 || lua_type(vm, top) != LUA_TSTRING) {
        plog_error("direction_detector_lua:INPUT IS NOT STRING::");
        return 0;
    }
    if (top < 2 || lua_type(vm, top - 1) != LUA_TSTRING) {
        plog_error("direction_detector_lua:BOOK LANGUAGE IS NOT STRING::");
        return 0;
    }
    const char* text = lua_tostring(vm, top);
    const char* language = lua_tostring(vm, top - 1);
    UChar units[kDetectorUnits];
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8(units, kDetectorUnits, &length, text, -1, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR || status == U_STRING_NOT_TERMINATED_WARNING) {
        length = kDetectorUnits;
        plog_info(
            "direction_detector_lua:U_BUFFER_OVERFLOW_ERROR occured.:Considering only %d "
            "characters in the string for direction detection:",
            kDetectorUnits);
    } else if (U_FAILURE(status)) {
        plog_error(
            "direction_detector_lua:Conversion from input string UTF8 to UChar string "
            "failed.:input=%s:%s",
            text, u_errorName(status));
        return 0;
    }
    UBiDiDirection direction = ubidi_getBaseDirection(units, length);
    bool rtl = direction == UBIDI_RTL;
    if (direction == UBIDI_NEUTRAL) rtl = uloc_isRightToLeft(language);
    lua_pushstring(vm, rtl ? "RTL" : "LTR");
    return 1;
}

int isJournalingEnabled(lua_State* vm) {
    CatalogContext* context = contextOf(vm);
    int value = 1;
    if (!context) {
        plog_error("icje:SipcIsJournalingEnabledFailed:status=%d:Null global data", -1);
    } else {
        SipcStatus status = SipcGetIntProperty(context->handle, "com.vexo33.JournalingService",
                                               "isEnabled", &value);
        if (status != 0) {
            plog_error(
                "icje:SipcIsJournalingEnabledFailed:status=%d:Unable to send is journaling enabled "
                "request",
                static_cast<int>(status));
            value = 1;
        }
    }
    lua_pushnumber(vm, value);
    return 1;
}

int sipcSetIntProperty(lua_State* vm) {
    CatalogContext* context = contextOf(vm);
    const char* service = luaL_checkstring(vm, 1);
    const char* property = luaL_checkstring(vm, 2);
    const int value = static_cast<int>(luaL_checknumber(vm, 3));
    SipcStatus status = context ? SipcSetIntProperty(context->handle, service, property, value) : 8;
    if (status != 0)
        plog_error("ccat:set_framework_delay:sipcstatus=%d(%s):set_framework_delay failed",
                   static_cast<int>(status), SipcGetErrorString(status));
    lua_pushboolean(vm, status == 0);
    return 1;
}

int deleteDownloadedItem(lua_State* vm) {
    std::vector<bool> has;
    auto args = stringArgs(vm, 6, has);
    auto at = [&](int i) { return has[i] ? args[i].c_str() : nullptr; };
    if (si_bridge_delete_downloaded_item)
        si_bridge_delete_downloaded_item(at(0), at(1), at(2), at(3), at(4), at(5));
    return 0;
}

int sendContentStateUpdated(lua_State* vm) {
    CatalogContext* context = contextOf(vm);
    if (!context || lua_type(vm, 1) != LUA_TSTRING || lua_type(vm, 2) != LUA_TSTRING) return 0;
    SipcEventHandleStruct* event = SipcNewEvent(context->handle, "contentStateUpdated");
    SipcStatus status = event ? SipcAddStringParam(event, lua_tostring(vm, 1)) : 1;
    if (status == 0) status = SipcAddStringParam(event, lua_tostring(vm, 2));
    if (status == 0) status = SipcSendEventWithoutLogging(context->handle, event);
    if (event) SipcEventFree(event);
    if (status != 0) {
        plog_error("ccat:contentStateUpdated:sipcstatus=%d(%s):contentStateUpdated Event failed",
                   static_cast<int>(status), SipcGetErrorString(status));
        lua_pushboolean(vm, 0);
        return 1;
    }
    return 0;
}

int formatWith(lua_State* vm, CatalogContext* context, bool credits) {
    const int top = lua_gettop(vm);
    if (top < 1 || lua_type(vm, top) != LUA_TSTRING) return 0;
    size_t length = 0;
    const char* text = lua_tolstring(vm, top, &length);
    std::string language;
    if (top >= 2 && lua_type(vm, top - 1) == LUA_TSTRING) {
        language = lua_tostring(vm, top - 1);
    } else if (context) {
        pthread_rwlock_rdlock(&context->collatorLock);
        language = context->collatorLocale;
        pthread_rwlock_unlock(&context->collatorLock);
    }
    char* out = nullptr;
    SortFormatSet* set =
        context ? (credits ? context->creditFormats : context->titleFormats) : nullptr;
    if (set &&
        sortFriendlyFormat(set, language.c_str(), SORT_FORMAT_PUNCTUATION, text, length, &out) ==
            0 &&
        out) {
        lua_pushstring(vm, out);
        free(out);
    } else {
        lua_pushlstring(vm, text, length);
    }
    return 1;
}

int setLocaleWith(lua_State* vm, CatalogContext* context) {
    const char* locale = luaL_checkstring(vm, 1);
    const std::string now = ccat::followLocale(locale);
    if (now != locale)
        luaL_error(vm, "set_locale_lua failed: setlocale returned %s",
                   now.empty() ? "NULL" : now.c_str());
    sqlite3* db = get_db_ptr_from_lua_stack(vm);
    update_icu_collator(context, db);
    return 0;
}

int deleteTestObjects(lua_State* vm) {
    CatalogContext* context = contextOf(vm);
    if (!context) return 0;
    if (context->collator) ucol_close(context->collator);
    pthread_rwlock_destroy(&context->collatorLock);
    sortFriendlyFormatDestroy(context->titleFormats);
    sortFriendlyFormatDestroy(context->creditFormats);
    delete context;
    return 0;
}

void registerWith(lua_State* vm, const char* name, lua_CFunction fn, void* upvalue) {
    lua_pushlightuserdata(vm, upvalue);
    lua_pushcclosure(vm, fn, 1);
    lua_setglobal(vm, name);
}

void registerGlobals(lua_State* vm, CatalogContext* context) {
    registerWith(vm, "get_uuid", getUuid, context);
    registerWith(vm, "send_change_notification", sendChangeNotification, context);
    registerWith(vm, "search", search, context);
    registerWith(vm, "index_title", indexTitle, context);
    registerWith(vm, "delete_index", deleteIndex, context);
    lua_register(vm, "perf_clock", perf_clock_lua);
    registerWith(vm, "install_icu_collator", installIcuCollator, context);
    registerWith(vm, "title_format", title_format_lua, context);
    lua_register(vm, "get_preference_collation", get_preference_collation_lua);
    registerWith(vm, "ctrl_chars_strip", ctrlCharsStrip, context);
    registerWith(vm, "get_unicode_normalized_metadata", normalizedMetadata, context);
    registerWith(vm, "unicode_normalized_words_for_search_term", normalizedWords, context);
    registerWith(vm, "space_chars_strip", spaceCharsStrip, context);
    registerWith(vm, "hani_to_pinyin", hani_to_pinyin_lua, context);
    registerWith(vm, "language_detector", languageDetector, context);
    registerWith(vm, "direction_detector", directionDetector, context);
    registerWith(vm, "credit_format", credit_format_lua, context);
    registerWith(vm, "db_changed", ccat::db_changed_lua, context);
    registerWith(vm, "is_collections_journaling_enabled", isJournalingEnabled, context);
    registerWith(vm, "sipc_set_int_property", sipcSetIntProperty, context);
    lua_pushstring(vm, ccat::kCatalogDb);
    lua_setglobal(vm, "cc_db_path");
    registerWith(vm, "delete_downloaded_item", deleteDownloadedItem, context);
    registerWith(vm, "send_content_state_updated_event", sendContentStateUpdated, context);
}

}  // namespace

namespace ccat {

const char* luaStatusName(int status) {
    switch (status) {
        case 0:
            return "[no error]";
        case LUA_ERRRUN:
            return "LUA_ERRRUN";
        case LUA_ERRSYNTAX:
            return "LUA_ERRSYNTAX";
        case LUA_ERRMEM:
            return "LUA_ERRMEM";
        case LUA_ERRERR:
            return "LUA_ERRERR";
        case LUA_ERRFILE:
            return "LUA_ERRFILE";
        default:
            return "[unknown]";
    }
}

double perfClock() {
    timespec now{};
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) {
        plog_error("pc:gettimeerr:errno=%s(%d):clock_gettime() failed", plog_errno_name(errno),
                   errno);
        return 0;
    }
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

lua_State* createScriptVm(const char* script, CatalogContext* context, CatalogWorker* worker,
                          const char* dbPath, const char* schemaPath) {
    const double t0 = perfClock();
    lua_State* vm = luaL_newstate();
    if (!vm) {
        plog_error("initlv:lvmf::unable to create Lua VM");
        return nullptr;
    }
    registerGlobals(vm, context);
    luaL_openlibs(vm);
    const double t1 = perfClock();
    const std::string file = devicePath(script);
    int status = luaL_loadfile(vm, file.c_str());
    if (status != 0) {
        const char* text = lua_tostring(vm, -1);
        plog_error("initlv:ilf:script=%s,err=%s(%d):unable to load script: %s", script,
                   luaStatusName(status), status, text ? text : "[error information not provided]");
        lua_close(vm);
        return nullptr;
    }
    lua_pushstring(vm, devicePath(dbPath).c_str());
    lua_pushstring(vm, devicePath(schemaPath).c_str());
    status = lua_pcall(vm, 2, 0, 0);
    if (status != 0) {
        const char* text = lua_tostring(vm, -1);
        parseScriptError(text, worker);
        plog_error("initlv:irf:script=%s,err=%s(%d):unable to run script: %s", script,
                   luaStatusName(status), status, text ? text : "[error information not provided]");
        lua_close(vm);
        return nullptr;
    }
    if (ccat_perf_on()) {
        plog_perf("initlv:vminit:script=%s,time=%f:", script, t1 - t0);
        plog_perf("initlv:script:script=%s,time=%f:", script, perfClock() - t1);
    }
    return vm;
}

void closeScriptVm(lua_State* vm) {
    if (!vm) return;
    lua_getglobal(vm, "finalize");
    if (lua_isfunction(vm, -1)) lua_pcall(vm, 0, 0, 0);
    lua_settop(vm, 0);
    lua_close(vm);
}

}  // namespace ccat

extern "C" int run_init_lua_script(CatalogContext* context, const char* script) {
    lua_State* vm =
        ccat::createScriptVm(script, context, nullptr, ccat::kCatalogDb, ccat::kCatalogSchema);
    if (!vm) return 1;
    lua_close(vm);
    return 0;
}

extern "C" sqlite3* get_db_ptr_from_lua_stack(lua_State* vm) {
    lua_getfield(vm, -1, "handle");
    if (lua_type(vm, -1) != LUA_TUSERDATA) luaL_typerror(vm, -1, "userdata");
    auto* words = static_cast<sqlite3**>(lua_touserdata(vm, -1));
    lua_pop(vm, 1);
    return *words;
}

extern "C" char* safeStrdup(const char* text) {
    return text ? strdup(text) : nullptr;
}

extern "C" int perf_clock_lua(lua_State* vm) {
    lua_pushnumber(vm, ccat::perfClock());
    return 1;
}

extern "C" int title_format_lua(lua_State* vm) {
    return formatWith(vm, contextOf(vm), false);
}
extern "C" int credit_format_lua(lua_State* vm) {
    return formatWith(vm, contextOf(vm), true);
}

extern "C" int hani_to_pinyin_lua(lua_State* vm) {
    if (lua_type(vm, 1) != LUA_TSTRING) {
        plog_error("INPUT IS NOT STRING:hani_to_pinyin_lua::");
        return 0;
    }
    const char* text = lua_tostring(vm, 1);
    char* pinyin = hani_to_pinyin_impl(text);
    if (!pinyin) {
        plog_error("HAN_TO_PINYIN_FAIL:hani_to_pinyin_lua::");
        lua_pushstring(vm, text);
        return 1;
    }
    lua_pushstring(vm, pinyin);
    free(pinyin);
    return 1;
}

extern "C" int install_icu_collator_lua(lua_State* vm) {
    return installIcuCollator(vm);
}

extern "C" int get_preference_collation_lua(lua_State* vm) {
    lua_pushstring(vm, get_preference_collation());
    return 1;
}

extern "C" int set_locale_lua(lua_State* vm) {
    return setLocaleWith(vm, contextOf(vm));
}

extern "C" int delete_test_objects_lua(lua_State* vm) {
    return deleteTestObjects(vm);
}

extern "C" int install_test_functions_lua(lua_State* vm) {
    auto* context = new CatalogContext{};
    context->notifyFd = -1;
    pthread_rwlock_init(&context->collatorLock, nullptr);
    context->titleFormats = sortFriendlyFormatCreate("titleformat");
    context->creditFormats = sortFriendlyFormatCreate("creditformat");
    registerWith(vm, "perf_clock", perf_clock_lua, context);
    registerWith(vm, "install_icu_collator", installIcuCollator, context);
    registerWith(vm, "set_locale", set_locale_lua, context);
    registerWith(vm, "delete_test_objects", delete_test_objects_lua, context);
    registerWith(vm, "title_format", title_format_lua, context);
    registerWith(vm, "credit_format", credit_format_lua, context);
    lua_pushnumber(vm, 1);
    return 1;
}
