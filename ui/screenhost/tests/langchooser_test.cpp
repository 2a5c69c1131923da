// The language chooser module loaded by the host: its language table, the switch with its
// files, event and keyboards, and the clean-up of a first choice on a factory-fresh device.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <locale.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include <langchooser.h>
#include <sipc.h>

#include "host_fixture.h"
#include "test_service.h"

using shtest::BusHost;

namespace {

const char kLocaleProps[] =
    "locales.supported=ZH-hans-cn,pt-BR,de-DE,en-x-abc,en-US,fr-FR\n"
    "display.name.ZH-hans-cn=\\u4e2d\\u6587\n"
    "posix.id.zh-hans-cn=zh_CN.UTF-8\n"
    "display.name.pt-BR=Portugu\\u00eas\n"
    "display.name.de-DE=German\n"
    "native.name.de-DE=Deutsch\n"
    "posix.id.de-DE=de_DE.UTF-8\n"
    "default.keyboard.de-DE=de_DE:en_US\n"
    "accept.language.header.de-DE=de-DE,de;q=0.9\n"
    "display.name.en-x-abc=Test\n"
    "display.name.en-US=English\n"
    "posix.id.en-US=en_US.UTF-8\n"
    "default.keyboard.en-US=en_US\n"
    "display.name.fr-FR=Fran\\u00e7ais\n"
    "posix.id.fr-FR=fr_FR.UTF-8\n"
    "default.keyboard.fr-FR=fr_FR:en_US\n";

// A missing file reads as an empty string, so tests that care about the difference check exists()
// as well.
std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

// Runs the module in a host without a display. SetUp only puts the files in place; each test loads
// the module itself, so it can change the device's files first.
class Langchooser : public BusHost {
  protected:
    void SetUp() override {
        BusHost::SetUp();
        // The locale belongs to the whole process, so TearDown sets another one, after the host
        // has been shut down.
        setlocale(LC_ALL, "en_US.UTF-8");
        root_.writeFile("/opt/quorin/ebook/config/locales/languages.properties", kLocaleProps);
        root_.installModule(SHALTOR_LANGCHOOSER_SO, "langchooser.so");
    }
    void TearDown() override {
        BusHost::TearDown();
        setlocale(LC_ALL, "C.utf8");
    }
    // Must come before symbol() and change(), which use module_. A failed load is reported here
    // without ending the test, as ASSERT cannot be used in a function that returns a value;
    // callers can test the result for null.
    LangchooserCtx* loadChooser() {
        EXPECT_EQ(load("langchooser"), 0);
        module_ = shaltor_loader_module_find(conf_.modules_head, "langchooser");
        return module_ ? static_cast<LangchooserCtx*>(module_->data) : nullptr;
    }
    // F must match the exported function's real signature, since dlsym checks only the name. The
    // pointer is good while the module stays loaded.
    template <typename F>
    F* symbol(const char* name) {
        return reinterpret_cast<F*>(dlsym(module_->library, name));
    }
    // Calls the handler directly instead of sending over the bus, so the test gets its return code
    // and the switch runs on the test's thread. It takes the first callback in the module's list,
    // so changeLocale has to stay at the head.
    int change(const char* text) {
        ShaltorSipcEvent ev{};
        ev.sipc_eventName = const_cast<char*>("changeLocale");
        ev.sipc_source = const_cast<char*>("com.vexo33.paf");
        ev.param_type = SHALTOR_PARAM_STRING;
        ev.param.s = const_cast<char*>(text);
        return module_->callbacks_head->handler(module_, &ev, module_->data);
    }
    // Owned by the host's module list; the fixture just borrows it.
    ShaltorModule* module_ = nullptr;
};

// The order proves that native names count: de-DE comes first as "Deutsch", while its display name
// "German" would put it after "English" and "Français".
TEST_F(Langchooser, TableTagsIdsNamesAndOrder) {
    LangchooserCtx* ctx = loadChooser();
    ASSERT_NE(ctx, nullptr);
    std::vector<std::string> tags;
    for (const LanguageEntry& e : ctx->languageTable) tags.push_back(e.tag);
    // Sorted by native name (the display name where none is given).
    EXPECT_EQ(tags, (std::vector<std::string>{"de-DE", "en-US", "fr-FR", "pt-BR", "en-x-abc",
                                              "zh-Hans-CN"}));
    // An unknown tag gives an empty entry, so a missing language shows up as a failed comparison.
    auto find = [&](const std::string& tag) {
        for (const LanguageEntry& e : ctx->languageTable)
            if (e.tag == tag) return e;
        return LanguageEntry{};
    };
    EXPECT_EQ(find("zh-Hans-CN").displayName, "\xE4\xB8\xAD\xE6\x96\x87");
    // The list says ZH-hans-cn and the id's key zh-hans-cn, so keys are matched without regard to
    // case and the tag comes out in its usual casing.
    EXPECT_EQ(find("zh-Hans-CN").posixId, "zh_CN.UTF-8");
    // Without a posix id one is built from the tag: dashes become underscores and ".utf8" is
    // added. A missing header falls back to the tag itself.
    EXPECT_EQ(find("pt-BR").posixId, "pt_BR.utf8");
    EXPECT_EQ(find("en-x-abc").posixId, "en_x_abc.utf8");
    EXPECT_EQ(find("pt-BR").acceptLanguageHeader, "pt-BR");
    EXPECT_EQ(find("de-DE").acceptLanguageHeader, "de-DE,de;q=0.9");
    auto keyboard =
        symbol<const char*(void*, const char*)>("module_langchooser_utilGetDefaultKeyboard");
    EXPECT_STREQ(keyboard(ctx, "DE-de"), "de_DE:en_US");
    auto fromPosix =
        symbol<const char*(void*, const char*)>("module_langchooser_utilGetLocaleFromPosix");
    EXPECT_STREQ(fromPosix(ctx, "de_de.utf-8"), "de-DE");
}

// SetUp has already written the table, so it is removed before the load. The single entry's id is
// en_US.UTF-8, not the en_US.utf8 that the rule for missing ids would build.
TEST_F(Langchooser, WithoutLocaleFilesOnlyUsEnglish) {
    std::filesystem::remove(root_.real("/opt/quorin/ebook/config/locales/languages.properties"));
    LangchooserCtx* ctx = loadChooser();
    ASSERT_EQ(ctx->languageTable.size(), 1u);
    EXPECT_EQ(ctx->languageTable[0].tag, "en-US");
    EXPECT_EQ(ctx->languageTable[0].posixId, "en_US.UTF-8");
}

TEST_F(Langchooser, SwitchWritesFilesAndAnnounces) {
    loadChooser();
    std::string prefs = "/var/local/java/prefs/com.quorin.ebook.framework/prefs";
    // A line of 205 characters, which has to come through the rewriting of the file whole.
    std::string longLine = "note=" + std::string(200, 'n');
    root_.writeFile(prefs, "a=1\nLocale=fr-FR\n" + longLine + "\n");
    std::vector<std::string> seen;
    std::mutex seenLock;
    SipcHandleStruct* listener = SipcOpen("com.test.localewatch");
    // Captures nothing, so that it converts to a plain function pointer; its state arrives through
    // the last argument. Each SipcGetStringParam call takes the next parameter, so the tag must be
    // read before the posix id.
    auto cb = [](SipcHandleStruct*, const char*, SipcEventHandleStruct* ev, void* d) {
        const char *tag = nullptr, *posix = nullptr;
        SipcGetStringParam(ev, &tag);
        SipcGetStringParam(ev, &posix);
        auto* out = static_cast<std::pair<std::mutex*, std::vector<std::string>*>*>(d);
        std::lock_guard<std::mutex> hold(*out->first);
        out->second->push_back(std::string(tag ? tag : "") + "/" + (posix ? posix : ""));
    };
    // The subscription holds a pointer to this local, so the listener is unsubscribed and closed
    // before the test ends.
    std::pair<std::mutex*, std::vector<std::string>*> sink{&seenLock, &seen};
    SipcSubscribeExt(listener, "com.vexo33.locale", "localeChange", cb, &sink);

    // An unknown word after "-x-" is refused with 22 before anything is written. With "-x-false"
    // the switch goes through, and the suffix appears neither in the files nor in the event.
    EXPECT_EQ(change("de-DE-x-maybe"), 22);
    EXPECT_FALSE(std::filesystem::exists(root_.real("/var/local/system/locale")));
    EXPECT_EQ(change("de-DE-x-false"), 0);
    EXPECT_EQ(fileText(root_.real("/var/local/system/locale")),
              "LANG=de_DE.UTF-8\nLC_ALL=de_DE.UTF-8\n");
    // The old entry goes although it is spelled "Locale"; the new one is added at the end, and the
    // other lines keep their order.
    EXPECT_EQ(fileText(root_.real(prefs)), "a=1\n" + longLine + "\nlocale=de-DE\n");
    auto seenNow = [&] {
        std::lock_guard<std::mutex> hold(seenLock);
        return seen;
    };
    // If the event never comes, the wait runs out and the comparison below fails on an empty list.
    pumpUntil([&] { return !seenNow().empty(); });
    EXPECT_EQ(seenNow(), (std::vector<std::string>{"de-DE/de_DE.UTF-8"}));
    SipcUnsubscribeExt(listener, "com.vexo33.locale", "localeChange", nullptr);
    SipcClose(listener);
    // A language that is not installed changes nothing.
    EXPECT_EQ(change("xx-YY"), 0);
    // The call still returns 0 for an unknown language, so the log line is the evidence. SetUp
    // cleared the captured log, so the count covers this test alone.
    EXPECT_EQ(shtest::logLinesWith("LOCALE_NOT_INSTALLED:locale=xx-YY").size(), 1u);
}

TEST_F(Langchooser, FirstChoiceOnAFreshDeviceChoosesKeyboardsAndCleansUp) {
    root_.writeFile("/var/local/system/factory_fresh", "");
    // Names frdict as a French dictionary, so its content is kept while dedict goes. "other" has
    // no folder here, and the switch must still succeed.
    root_.writeFile("/opt/quorin/ebook/config/locales/fr.conf", "frdict,other\n");
    root_.writeFile("/mnt/us/documents/dictionaries/frdict/fr.dict", "x");
    root_.writeFile("/mnt/us/documents/dictionaries/dedict/de.dict", "x");
    root_.writeFile("/mnt/us/documents/dictionaries/notes.txt", "x");
    root_.writeFile("/outside/keep.dict", "x");
    // A link that leads out of the dictionaries folder: the clean-up may remove the link but must
    // leave the file behind it.
    std::filesystem::create_directory_symlink(root_.real("/outside"),
                                              root_.real("/mnt/us/documents/dictionaries/link"));
    // Neither zh nor ja matches the chosen French, so these fonts go; the fr manifest below keeps
    // its own.
    root_.writeFile("/usr/lib/font/manifests/cjk.json",
                    R"({"languages":"zh,ja","files":"zh.ttf,ja.ttf"})");
    root_.writeFile("/usr/lib/font/manifests/fr.json", R"({"languages":"fr","files":"fr.ttf"})");
    for (const char* f : {"zh.ttf", "ja.ttf", "fr.ttf"})
        root_.writeFile(std::string("/mnt/us/system/fonts/") + f, "x");
    // Has to be on the bus before the switch. Its list lacks French, so fr_FR is added at the end
    // and the two existing keyboards stay.
    shtest::TestService keyboard("com.vexo33.keyboard",
                                 {{"languages", "en_US:de_DE"}, {"language", ""}});
    loadChooser();
    EXPECT_EQ(change("fr-FR"), 0);
    EXPECT_EQ(keyboard.value("languages"), "en_US:de_DE:fr_FR");
    EXPECT_EQ(keyboard.value("language"), "fr_FR");
    std::string dicts = root_.real("/mnt/us/documents/dictionaries/");
    EXPECT_TRUE(std::filesystem::exists(dicts + "fr.dict"));  // moved up from its folder
    EXPECT_FALSE(std::filesystem::exists(dicts + "frdict"));
    EXPECT_FALSE(std::filesystem::exists(dicts + "dedict"));
    EXPECT_TRUE(std::filesystem::exists(dicts + "notes.txt"));
    EXPECT_FALSE(std::filesystem::exists(dicts + "link"));
    EXPECT_TRUE(std::filesystem::exists(root_.real("/outside/keep.dict")));  // not followed
    std::string fonts = root_.real("/mnt/us/system/fonts/");
    EXPECT_FALSE(std::filesystem::exists(fonts + "zh.ttf"));
    EXPECT_TRUE(std::filesystem::exists(fonts + "fr.ttf"));

    // A second switch deletes nothing more and makes no flag file.
    root_.writeFile("/mnt/us/documents/dictionaries/dedict/de.dict", "x");
    // dedict was put back just above and now stays, so the clean-up belongs to the first choice
    // and not to each switch.
    EXPECT_EQ(change("de-DE-x-true"), 0);
    EXPECT_TRUE(std::filesystem::exists(dicts + "dedict"));
    EXPECT_FALSE(std::filesystem::exists(root_.real("/var/local/system/oba")));
}

// The service's list "en_US" equals the table's default for the earlier language, en-US. It is
// therefore replaced by the French default "fr_FR:en_US", rather than extended to "en_US:fr_FR" as
// a changed list would be.
TEST_F(Langchooser, KeptKeyboardDefaultsAreReplaced) {
    root_.writeFile("/var/local/system/factory_fresh", "");
    root_.writeFile("/var/local/system/locale", "LANG=en_US.UTF-8\n");
    shtest::TestService keyboard("com.vexo33.keyboard", {{"languages", "en_US"}, {"language", ""}});
    loadChooser();
    EXPECT_EQ(change("fr-FR"), 0);
    EXPECT_EQ(keyboard.value("languages"), "fr_FR:en_US");
    EXPECT_EQ(keyboard.value("language"), "fr_FR");
}

TEST_F(Langchooser, FontManifestsKeepTheirLanguages) {
    loadChooser();
    auto shouldDelete = symbol<int(const char*, const char*, char**)>(
        "module_langchooser_utilShouldDeleteFontFiles");
    // A manifest's "zh" covers the longer tag zh-Hans-CN, but not the other way round: a manifest
    // for zh-Hans-CN is deleted when the tag is plain "zh".
    struct Case {
        const char* languages;
        const char* tag;
        int deleted;
    } cases[] = {{"zh,ja", "zh-Hans-CN", 0},
                 {"zh,ja", "ja-JP", 0},
                 {"zh,ja", "en-US", 1},
                 {"zh-Hans-CN", "zh", 1}};
    for (const Case& c : cases) {
        std::string manifest =
            std::string(R"({"languages":")") + c.languages + R"(","files":"a.ttf"})";
        // Starts as null for each case, so the free below is harmless when no list is handed back.
        // When one is, the caller owns it.
        char* files = nullptr;
        EXPECT_EQ(shouldDelete(manifest.c_str(), c.tag, &files), c.deleted)
            << c.languages << " " << c.tag;
        if (c.deleted) {
            EXPECT_STREQ(files, "a.ttf");
        }
        free(files);
    }
    // A manifest that names no languages is kept, and the output pointer may then be null.
    EXPECT_EQ(shouldDelete(R"({"files":"a.ttf"})", "en", nullptr), 0);
}

// Calls the helper twice over the same data, first with the marker file and then without. The
// order matters, because the second call removes the whole voice folder.
TEST_F(Langchooser, VoiceDataGoesUnlessTheDeviceReadsAloud) {
    loadChooser();
    auto removeVoices = symbol<void()>("module_langchooser_utilDeleteVoiceDataIfExist");
    root_.writeFile("/mnt/us/voice/en/voice.dat", "x");
    root_.writeFile("/var/local/system/ASR_DEVICE", "");
    removeVoices();
    EXPECT_TRUE(std::filesystem::exists(root_.real("/mnt/us/voice/en/voice.dat")));
    std::filesystem::remove(root_.real("/var/local/system/ASR_DEVICE"));
    removeVoices();
    EXPECT_FALSE(std::filesystem::exists(root_.real("/mnt/us/voice")));
}
