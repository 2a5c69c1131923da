// The table of installed languages, read from the locale property files: tags in canonical
// case, POSIX ids, names, default keyboards and accept-language headers, sorted by native name.
#include <dirent.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include <shaltor_log.h>
#include <testroot.h>

#include "langchooser.h"

namespace {

const char kLocalesDir[] = "/opt/quorin/ebook/config/locales";
const char kDemoLocalesDir[] = "/opt/quorin/ebook/config/demo_locales";
// 4,194,304 bytes. readLocaleFile refuses a larger file, since each one is held in memory whole
// and again as a lower-case copy.
constexpr size_t kMaxLocaleFile = 4u << 20;

LangchooserCtx* tableCtx(void* data) {
    return static_cast<LangchooserCtx*>(data);
}

// The result has the same length as the input, which lets propertyOf and appendEntries use an
// offset found in the lowered copy on the original. The cast matters: tolower is undefined for
// negative char values other than EOF.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

// The value of "<key>.<tag>=" anywhere in the file (case ignored), up to its line end.
bool propertyOf(const std::string& file, const std::string& lowered, const std::string& key,
                const std::string& tag, std::string* out) {
    // lowered must be lower(file). The "=" in the needle keeps tag "en" from matching
    // "display.name.en-GB=". The first match wins, and out is left alone when there is none; an
    // empty value still counts as found.
    std::string needle = lower(key + "." + tag + "=");
    size_t at = lowered.find(needle);
    if (at == std::string::npos) return false;
    size_t start = at + needle.size();
    size_t end = file.find_first_of("\r\n", start);
    *out = file.substr(start, end == std::string::npos ? std::string::npos : end - start);
    return true;
}

void appendEntries(LangchooserCtx* ctx, const std::string& name, const std::string& file) {
    std::string lowered = lower(file);
    const std::string marker = "locales.supported=";
    size_t at = lowered.find(marker);
    if (at == std::string::npos) {
        sh_error(
            "langchooser:PROCESS_LOCALE_FILE_FAILED:filename=%s,errno=%d:locales.supported "
            "property not found",
            name.c_str(), 0);
        return;
    }
    size_t start = at + marker.size();
    size_t end = file.find_first_of("\r\n", start);
    std::stringstream list(
        file.substr(start, end == std::string::npos ? std::string::npos : end - start));
    std::string raw;
    while (std::getline(list, raw, ',')) {
        if (raw.empty()) continue;
        LanguageEntry e;
        e.tag = langchooser_canonical_tag(raw);
        std::string value;
        if (propertyOf(file, lowered, "display.name", raw, &value))
            e.displayName = langchooser_decode_escapes(value);
        // "fr-CA" without a posix.id property becomes "fr_CA.utf8". The id has to name a system
        // locale, because module_langchooser_utilChangeLocale passes it to setlocale.
        if (!propertyOf(file, lowered, "posix.id", raw, &e.posixId)) {
            e.posixId = raw;  // each language gets its own generated id
            std::replace(e.posixId.begin(), e.posixId.end(), '-', '_');
            e.posixId += ".utf8";
        }
        propertyOf(file, lowered, "default.keyboard", raw, &e.defaultKeyboard);
        // Falls back on the display name, so that one must be filled in first. With neither
        // property the name is empty.
        if (!propertyOf(file, lowered, "native.name", raw, &e.nativeName))
            e.nativeName = e.displayName;
        if (!propertyOf(file, lowered, "accept.language.header", raw, &e.acceptLanguageHeader))
            e.acceptLanguageHeader = raw;
        ctx->languageTable.push_back(std::move(e));
    }
}

bool readLocaleFile(const std::string& path, const std::string& name, std::string* out) {
    struct stat st;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        sh_error(
            "langchooser:PROCESS_LOCALE_FILE_FAILED:filename=%s,errno=%d:Couldn't open locale "
            "file",
            name.c_str(), errno);
        return false;
    }
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<size_t>(st.st_size) > kMaxLocaleFile) {
        sh_error(
            "langchooser:PROCESS_LOCALE_FILE_FAILED:filename=%s,errno=%d:Couldn't stat locale "
            "file",
            name.c_str(), errno);
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    *out = text.str();
    return true;
}

void sortByNativeName(std::vector<LanguageEntry>& table) {
    // A separate locale object gives the order without depending on the process locale. If
    // en_US.utf8 is not installed, newlocale returns null and names are compared by their bytes.
    locale_t collation = newlocale(LC_COLLATE_MASK, "en_US.utf8", static_cast<locale_t>(nullptr));
    // Stable, so entries with equal names keep their load order: of two neighbours with the same
    // name and tag, the one loaded last survives the pass below.
    std::stable_sort(
        table.begin(), table.end(), [&](const LanguageEntry& a, const LanguageEntry& b) {
            return collation ? strcoll_l(a.nativeName.c_str(), b.nativeName.c_str(), collation) < 0
                             : a.nativeName < b.nativeName;
        });
    if (collation) freelocale(collation);
    // Of neighbours with the same tag the later one stays.
    std::vector<LanguageEntry> kept;
    for (size_t i = 0; i < table.size(); ++i)
        if (i + 1 == table.size() || table[i].tag != table[i + 1].tag) kept.push_back(table[i]);
    table.swap(kept);
}

// Gives the first match, case ignored. The pointer leads into the table, as do the texts that the
// lookup functions below hand out, so they hold only until the table is cleared, reloaded or
// released.
const LanguageEntry* findBy(void* data, const char* text, const std::string LanguageEntry::*field) {
    LangchooserCtx* ctx = tableCtx(data);
    if (!ctx || !text) return nullptr;
    for (const LanguageEntry& e : ctx->languageTable)
        if (strcasecmp((e.*field).c_str(), text) == 0) return &e;
    return nullptr;
}

}  // namespace

// Lower-cases everything, then sets case by place and length: a two-letter part after the first
// goes to upper case, and a four-letter part gets a capital. "ZH-hans-cn" gives "zh-Hans-CN".
std::string langchooser_canonical_tag(const std::string& tag) {
    std::string t = lower(tag);
    std::vector<std::string> parts;
    size_t pos = 0;
    // The "<=" lets a trailing "-" yield an empty last part, so "en-" stays "en-".
    while (pos <= t.size()) {
        size_t dash = t.find('-', pos);
        // A one-letter subtag runs on through its "-".
        while (dash != std::string::npos && dash - pos == 1 && dash + 1 < t.size())
            dash = t.find('-', dash + 1);
        // For "en-x-foo" the dash after "x" is passed over, giving the parts "en" and "x-foo"; the
        // second is five characters long, so it stays in lower case.
        std::string part =
            t.substr(pos, dash == std::string::npos ? std::string::npos : dash - pos);
        parts.push_back(part);
        if (dash == std::string::npos) break;
        pos = dash + 1;
    }
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string p = parts[i];
        if (i > 0 && p.size() == 2) {
            for (char& c : p) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        } else if (p.size() == 4) {
            p[0] = static_cast<char>(toupper(static_cast<unsigned char>(p[0])));
        }
        out += (i ? "-" : "") + p;
    }
    return out;
}

std::string langchooser_decode_escapes(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 6 <= text.size() && text[i + 1] == 'u' &&
            std::all_of(text.begin() + i + 2, text.begin() + i + 6,
                        [](char c) { return isxdigit(static_cast<unsigned char>(c)); })) {
            unsigned cp =
                static_cast<unsigned>(strtoul(text.substr(i + 2, 4).c_str(), nullptr, 16));
            if (cp == 0) {
            } else if (cp < 0x80) {
                out += static_cast<char>(cp);
            } else if (cp < 0x800) {
                out += static_cast<char>(0xC0 | (cp >> 6));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            } else {
                out += static_cast<char>(0xE0 | (cp >> 12));
                out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            }
            // With the loop's own step this passes the six characters of the escape.
            i += 5;
        } else if (text[i] != '\0') {
            out += text[i];
        }
    }
    return out;
}

extern "C" {

int module_langchooser_utilInitLanguageTable(void* data) {
    LangchooserCtx* ctx = tableCtx(data);
    if (!ctx) {
        sh_error("%s:OUT_OF_MEMORY::failed to allocate %s",
                 "module_langchooser_utilInitLanguageTable", "ctx->languageTable");
        return 12;
    }
    ctx->languageTable.clear();
    return 0;
}

void module_langchooser_utilReleaseLanguageTable(void* data) {
    // Swapping with an empty vector gives the memory back; clear() alone would keep the capacity.
    if (LangchooserCtx* ctx = tableCtx(data)) std::vector<LanguageEntry>().swap(ctx->languageTable);
}

void module_langchooser_utilLoadAvailableLanguages(void* data) {
    LangchooserCtx* ctx = tableCtx(data);
    if (!ctx) return;
    ctx->languageTable.clear();
    std::string dir = qzDevicePath(ctx->demoMode ? kDemoLocalesDir : kLocalesDir);
    if (DIR* d = opendir(dir.c_str())) {
        std::vector<std::string> names;
        while (dirent* entry = readdir(d)) {
            std::string name = entry->d_name;
            // ".properties" is 11 characters long, and the size test comes first so that size() -
            // 11 can't wrap below zero.
            if (name.size() > 10 && name.compare(name.size() - 11, 11, ".properties") == 0)
                names.push_back(name);
        }
        closedir(d);
        for (const std::string& name : names) {
            std::string file;
            if (readLocaleFile(dir + "/" + name, name, &file)) appendEntries(ctx, name, file);
        }
    }
    // Also reached when the folder can't be opened, so after this call the table holds at least
    // one entry.
    if (ctx->languageTable.empty()) {
        sh_error(
            "langchooser:LOAD_AVAILABLE_LANGUAGES_FAILED::Didn't find any language-pack files "
            "in /opt/quorin/ebook/locales; installing US English by default");
        ctx->languageTable.push_back(
            {"en-US", "en_US.UTF-8", "English (United States)", "", "en_US", ""});
    }
    setlocale(LC_COLLATE, "en_US.utf8");
    sortByNativeName(ctx->languageTable);
}

// Doubles as a test for an installed language: null if the tag is not in the table, else the
// table's own spelling, so "EN-us" can give "en-US".
const char* module_langchooser_utilGetLocaleLangTag(void* data, const char* locale) {
    const LanguageEntry* e = findBy(data, locale, &LanguageEntry::tag);
    return e ? e->tag.c_str() : nullptr;
}

// An entry without a keyboard gives null just like an unknown tag, so a result that is not null
// holds text. langchooserChooseKeyboards stops on that null.
const char* module_langchooser_utilGetDefaultKeyboard(void* data, const char* tag) {
    const LanguageEntry* e = findBy(data, tag, &LanguageEntry::tag);
    return e && !e->defaultKeyboard.empty() ? e->defaultKeyboard.c_str() : nullptr;
}

const char* module_langchooser_utilGetLocaleFromPosix(void* data, const char* posixId) {
    const LanguageEntry* e = findBy(data, posixId, &LanguageEntry::posixId);
    return e ? e->tag.c_str() : nullptr;
}

}  // extern "C"
