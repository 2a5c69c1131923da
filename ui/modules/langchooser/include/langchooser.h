/* The language chooser module: the table of installed languages, the device-wide switch of the
 * user's language, and the clean-up and keyboard choice that follow it. */
#ifndef LANGCHOOSER_H
#define LANGCHOOSER_H

#include <shaltor.h>

#ifdef __cplusplus
#include <string>
#include <vector>

/* One installed language; the texts are the entry's own. */
struct LanguageEntry {
    std::string tag;
    std::string posixId;
    std::string displayName;
    std::string nativeName;
    std::string defaultKeyboard;
    std::string acceptLanguageHeader;
};

struct LangchooserCtx {
    std::vector<LanguageEntry> languageTable;
    int demoMode = 0;
};

/* Canonical case of a language tag: lower case, regions upper case, scripts title case. */
std::string langchooser_canonical_tag(const std::string& tag);
/* "\u" and four hexadecimal digits decoded to UTF-8, as the property files write them. */
std::string langchooser_decode_escapes(const std::string& text);

extern "C" {
#endif

int module_langchooser_utilInitLanguageTable(void* data);
void module_langchooser_utilReleaseLanguageTable(void* data);
void module_langchooser_utilLoadAvailableLanguages(void* data);
const char* module_langchooser_utilGetLocaleLangTag(void* data, const char* locale);
const char* module_langchooser_utilGetDefaultKeyboard(void* data, const char* tag);
const char* module_langchooser_utilGetLocaleFromPosix(void* data, const char* posixId);
int module_langchooser_utilDoesFileExist(const char* path);
void module_langchooser_utilChangeLocale(void* data, const char* locale);
void module_langchooser_utilDeleteExtraDictionaries(void* data, const char* tag);
int module_langchooser_utilShouldDeleteFontFiles(const char* manifest, const char* tag,
                                                 char** files);
void module_langchooser_utilDeleteExtraContentPacks(void* data, const char* tag);
void module_langchooser_utilDeleteVoiceDataIfExist(void);
int module_langchooser_isBootAfterUpdate(void);
void module_langchooser_replaceBootImage(const char* locale);
int module_langchooser_changeLocale(ShaltorModule* module, ShaltorSipcEvent* event, void* data);

#ifdef __cplusplus
}
#endif

#endif /* LANGCHOOSER_H */
