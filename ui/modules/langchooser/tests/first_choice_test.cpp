// The language chooser loaded by the screen-module host in a process of its own: a first choice
// on a factory-fresh device killed at each change it makes, then the next choice or the next
// start of the module; and the lines a locale file that cannot be replaced logs. The module runs
// in forked children (a choice starts the messaging thread); the test process checks the files.
#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <shaltor.h>
#include <syslogcap.h>

#include "TestKillPoints.h"

// The screen process's mask word: every line on.
extern "C" {
uint32_t g_shaltor_plog_mask = 0xffffffffu;
}

namespace {

namespace fs = std::filesystem;

const char kLocaleProps[] =
    "locales.supported=en-US,fr-FR,de-DE\n"
    "display.name.en-US=English\n"
    "posix.id.en-US=en_US.UTF-8\n"
    "default.keyboard.en-US=en_US\n"
    "display.name.fr-FR=Fran\\u00e7ais\n"
    "posix.id.fr-FR=fr_FR.UTF-8\n"
    "default.keyboard.fr-FR=fr_FR:en_US\n"
    "display.name.de-DE=Deutsch\n"
    "posix.id.de-DE=de_DE.UTF-8\n"
    "default.keyboard.de-DE=de_DE:en_US\n";

const char kDictionaries[] = "/mnt/us/documents/dictionaries";
const char kLocaleFile[] = "/var/local/system/locale";
const char kKeyboardConf[] = "/var/local/system/keyboard.conf";
const char kCleanupRecord[] = "/var/local/shaltor/langchooser/cleanup_pending";
// What the keyboard choice stores when the keyboard service does not answer.
const char kKeyboardText[] = "{\n\t\"selected\": \"fr_FR:en_US\",\n\t\"current\": \"fr_FR\"\n}\n";

struct DictionaryFolder {
    const char* name;
    int files;
    bool kept;  // by French
};
const DictionaryFolder kFolders[] = {{"frdict", 6, true}, {"frlex", 4, true}, {"dedict", 3, false}};

std::string dictionaryFile(const DictionaryFolder& f, int k) {
    return std::string(f.name) + "-" + std::to_string(k) + ".dict";
}

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "(missing)";
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every file below a folder, by its path below it, with its bytes.
std::map<std::string, std::string> filesBelow(const fs::path& folder) {
    std::map<std::string, std::string> out;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error))
        if (it->is_regular_file()) out[fs::relative(it->path(), folder).string()] = fileText(*it);
    return out;
}

// The dictionaries of a factory-fresh device, each in its folder.
std::map<std::string, std::string> freshDictionaries() {
    std::map<std::string, std::string> out;
    for (const DictionaryFolder& f : kFolders)
        for (int k = 0; k < f.files; ++k)
            out[std::string(f.name) + "/" + dictionaryFile(f, k)] =
                "words of " + dictionaryFile(f, k);
    return out;
}

// After French's clean-up: each kept dictionary moved up into the dictionaries folder, bytes
// unchanged; nothing else.
std::map<std::string, std::string> cleanedUpDictionaries() {
    std::map<std::string, std::string> out;
    for (const DictionaryFolder& f : kFolders)
        for (int k = 0; f.kept && k < f.files; ++k)
            out[dictionaryFile(f, k)] = "words of " + dictionaryFile(f, k);
    return out;
}

std::string describe(const std::map<std::string, std::string>& files) {
    std::string out = std::to_string(files.size()) + " files:";
    for (const auto& [name, bytes] : files) out += " " + name;
    return out;
}

// Unlinks a loaded module and unloads it as the host's unload event does.
int unloadModule(ShaltorConf* conf, const char* name) {
    ShaltorModule* m = shaltor_loader_module_find(conf->modules_head, name);
    if (!m) return 2;
    if (m->prev)
        m->prev->next = m->next;
    else
        conf->modules_head = m->next;
    if (m->next)
        m->next->prev = m->prev;
    else
        conf->modules_tail = m->prev;
    return shaltor_loader_unload(conf, m);
}

class FirstChoice : public ::testing::Test {
  protected:
    void SetUp() override {
        char name[] = "/tmp/langchoice-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        root_ = name;
        setenv("QZ_TEST_ROOT", root_.c_str(), 1);
        unsetenv("SIPC_BUS_ADDRESS");
        write("/opt/quorin/ebook/config/locales/languages.properties", kLocaleProps);
        write("/opt/quorin/ebook/config/locales/fr.conf", "frdict,frlex\n");
        fs::create_directories(real("/usr/lib/shaltor"));
        fs::copy_file(LANGCHOOSER_SO, real("/usr/lib/shaltor/langchooser.so"));
        makeFactoryFresh();
        ASSERT_EQ(shaltor_init_conf(&conf_), 0);
        // Loaded here, before any choice: a child's choice is then the next one of a module
        // that has started already.
        ASSERT_EQ(shaltor_loader_load(&conf_, "langchooser"), 0);
    }
    void TearDown() override {
        unloadModule(&conf_, "langchooser");
        unsetenv("QZ_TEST_ROOT");
        std::error_code error;
        fs::remove_all(root_, error);
    }

    std::string real(const std::string& devicePath) const { return root_ + devicePath; }
    void write(const std::string& devicePath, const std::string& text) const {
        fs::create_directories(fs::path(real(devicePath)).parent_path());
        std::ofstream(real(devicePath), std::ios::binary) << text;
    }
    // The device as it leaves the factory: no language set, every dictionary in its folder.
    void makeFactoryFresh() const {
        for (const char* top : {"/var", "/mnt"}) fs::remove_all(real(top));
        write("/var/local/system/factory_fresh", "");
        for (const auto& [name, bytes] : freshDictionaries())
            write(std::string(kDictionaries) + "/" + name, bytes);
    }
    // What the screen process is in while the device is still in its first language.
    static void asTheScreenProcess() { setlocale(LC_ALL, "en_US.UTF-8"); }
    // A child's start on a factory-fresh device; 0.
    int freshScreenProcess() const {
        makeFactoryFresh();
        asTheScreenProcess();
        return 0;
    }

    // A child's start on a factory-fresh device that holds a file of the user's beside the
    // dictionaries; 0.
    int freshWithTheUsersFile() const;

    // The "changeLocale" event with the text, handled by the loaded module.
    int choose(const char* text) {
        ShaltorModule* m = shaltor_loader_module_find(conf_.modules_head, "langchooser");
        if (!m) return -1;
        ShaltorSipcEvent ev{};
        ev.sipc_eventName = const_cast<char*>("changeLocale");
        ev.sipc_source = const_cast<char*>("com.vexo33.paf");
        ev.param_type = SHALTOR_PARAM_STRING;
        ev.param.s = const_cast<char*>(text);
        return m->callbacks_head->handler(m, &ev, m->data);
    }
    // The module unloaded and loaded again, as when the screen process starts anew.
    int restart() {
        int rc = unloadModule(&conf_, "langchooser");
        return rc ? rc : shaltor_loader_load(&conf_, "langchooser");
    }

    std::map<std::string, std::string> dictionaries() const {
        return filesBelow(real(kDictionaries));
    }
    // What is wrong with the files once the choice was made again: empty when nothing.
    std::string notCleanedUp() const {
        std::string wrong;
        if (dictionaries() != cleanedUpDictionaries())
            wrong += "dictionaries hold " + describe(dictionaries()) + "; ";
        for (const DictionaryFolder& f : kFolders)
            if (fs::exists(real(std::string(kDictionaries) + "/" + f.name)))
                wrong += std::string("the folder ") + f.name + " is left; ";
        if (fileText(real(kKeyboardConf)) != kKeyboardText)
            wrong += "keyboard.conf holds \"" + fileText(real(kKeyboardConf)) + "\"; ";
        if (fs::exists(real(kCleanupRecord))) wrong += "the clean-up is still recorded; ";
        return wrong;
    }

    std::string root_;
    ShaltorConf conf_{};
};

// German's dictionary folder, kept by German alone, and a file of the user's beside the folders.
const DictionaryFolder kGermanFolder = {"dedict", 3, false};
const char kUsersFile[] = "my-words.txt";

int FirstChoice::freshWithTheUsersFile() const {
    freshScreenProcess();
    write(std::string(kDictionaries) + "/" + kUsersFile, "the user's words");
    return 0;
}

// Kills the first choice of French at each of its changes and after each cut run checks what
// `then` answers (a text naming what is wrong, empty when nothing); the cut runs that went wrong.
std::vector<std::string> sweep(const std::function<int()>& prepare,
                               const std::function<int()>& choice, int changes,
                               const std::function<std::string()>& then) {
    std::vector<std::string> wrong;
    std::string problem = testkill::checkEachCut(prepare, choice, testkill::everyChange(changes),
                                                 changes, [&](const std::string& where) {
                                                     std::string what = then();
                                                     if (!what.empty())
                                                         wrong.push_back(where + ": " + what);
                                                 });
    if (!problem.empty()) wrong.push_back(problem);
    return wrong;
}

std::string firstOf(const std::vector<std::string>& wrong) {
    std::string out;
    for (size_t i = 0; i < wrong.size() && i < 3; ++i) out += "\n  " + wrong[i];
    return out;
}

// The uncut choice, the control: every kept dictionary installed, the other removed, the
// keyboards stored, nothing left recorded.
TEST_F(FirstChoice, TheChoiceCleansUpOnce) {
    auto prepare = [&] { return freshScreenProcess(); };
    testkill::KilledRun whole = testkill::runKilledAtChange(
        prepare, [&] { return choose("fr-FR"); }, 0);
    ASSERT_EQ(whole.problem, "");
    EXPECT_EQ(whole.exitCode, 0);
    EXPECT_EQ(notCleanedUp(), "");
    EXPECT_EQ(fileText(real(kLocaleFile)), "LANG=fr_FR.UTF-8\nLC_ALL=fr_FR.UTF-8\n");
}

// Killed at each change, then the same choice sent again to the module that had started before:
// the clean-up is finished whole, whatever the kill left.
TEST_F(FirstChoice, AChoiceKilledAtEachChangeIsFinishedByTheNextChoice) {
    auto prepare = [&] { return freshScreenProcess(); };
    auto choice = [&] { return choose("fr-FR"); };
    testkill::KilledRun whole = testkill::runKilledAtChange(prepare, choice, 0);
    ASSERT_EQ(whole.problem, "");
    ASSERT_EQ(whole.exitCode, 0);
    auto nextChoice = [&] {
        int answer = testkill::runInChild([&] {
            asTheScreenProcess();
            return choose("fr-FR");
        });
        return answer == 0 ? notCleanedUp() : "the next choice answered " + std::to_string(answer);
    };
    std::vector<std::string> wrong = sweep(prepare, choice, whole.changes, nextChoice);
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " of " << whole.changes
                               << " cut runs not finished by the next choice:" << firstOf(wrong);
}

// Killed at each change, then the module starts anew: it finishes a clean-up the kill left
// begun, or finds none begun (the device still without a language and its dictionaries as they
// were); a choice after that start leaves the clean-up done.
TEST_F(FirstChoice, AChoiceKilledAtEachChangeIsFinishedByTheNextStart) {
    auto prepare = [&] { return freshScreenProcess(); };
    auto choice = [&] { return choose("fr-FR"); };
    testkill::KilledRun whole = testkill::runKilledAtChange(prepare, choice, 0);
    ASSERT_EQ(whole.problem, "");
    ASSERT_EQ(whole.exitCode, 0);
    auto nextStart = [&]() -> std::string {
        int started = testkill::runInChild([&] {
            asTheScreenProcess();
            return restart();
        });
        if (started != 0) return "the start answered " + std::to_string(started);
        std::string wrong;
        bool untouched = dictionaries() == freshDictionaries() && !fs::exists(real(kLocaleFile));
        if (!untouched && dictionaries() != cleanedUpDictionaries())
            wrong += "after the start the dictionaries hold " + describe(dictionaries()) +
                     (fs::exists(real(kLocaleFile)) ? " with a language set; " : "; ");
        // With no language set the record waits for the next first choice.
        if (fs::exists(real(kCleanupRecord)) && fs::exists(real(kLocaleFile)))
            wrong += "the start left the clean-up recorded; ";
        std::string keyboards = fileText(real(kKeyboardConf));
        if (keyboards != "(missing)" && keyboards != kKeyboardText)
            wrong += "keyboard.conf holds \"" + keyboards + "\"; ";
        int chose = testkill::runInChild([&] {
            asTheScreenProcess();
            return choose("fr-FR");
        });
        if (chose != 0)
            return wrong + "the choice after the start answered " + std::to_string(chose);
        std::string after = notCleanedUp();
        return after.empty() ? wrong : wrong + "after the start and a choice: " + after;
    };
    std::vector<std::string> wrong = sweep(prepare, choice, whole.changes, nextStart);
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " of " << whole.changes
                               << " cut runs not finished by the next start:" << firstOf(wrong);
}

// After German's clean-up: German's dictionary moved up into the dictionaries folder, the user's
// file as it was, nothing else.
std::map<std::string, std::string> germanCleanedUp() {
    std::map<std::string, std::string> out;
    for (int k = 0; k < kGermanFolder.files; ++k)
        out[dictionaryFile(kGermanFolder, k)] = "words of " + dictionaryFile(kGermanFolder, k);
    out[kUsersFile] = "the user's words";
    return out;
}

// Killed at each change before it set a language, the first choice of French is followed by the
// module's start alone and then by the first choice of German: the start finishes no clean-up of
// a language that was never set, and German's choice cleans up for German, keeping its dictionary
// whole and the user's file. The control: a fresh device, a start, then German.
TEST_F(FirstChoice, AChoiceCutBeforeALanguageWasSetLeavesTheNextChoiceItsOwnCleanUp) {
    write("/opt/quorin/ebook/config/locales/de.conf", "dedict\n");
    auto prepare = [&] { return freshWithTheUsersFile(); };
    auto startThenGerman = [&]() -> std::string {
        int started = testkill::runInChild([&] {
            asTheScreenProcess();
            return restart();
        });
        if (started != 0) return "the start answered " + std::to_string(started);
        int chose = testkill::runInChild([&] {
            asTheScreenProcess();
            return choose("de-DE");
        });
        if (chose != 0) return "German's choice answered " + std::to_string(chose);
        std::string wrong;
        if (dictionaries() != germanCleanedUp())
            wrong += "the dictionaries hold " + describe(dictionaries()) + "; ";
        if (fileText(real(kLocaleFile)) != "LANG=de_DE.UTF-8\nLC_ALL=de_DE.UTF-8\n")
            wrong += "the locale file holds \"" + fileText(real(kLocaleFile)) + "\"; ";
        if (fs::exists(real(kCleanupRecord))) wrong += "the clean-up is still recorded; ";
        return wrong;
    };
    ASSERT_EQ(prepare(), 0);
    EXPECT_EQ(startThenGerman(), "") << "with no choice before";

    auto choice = [&] { return choose("fr-FR"); };
    testkill::KilledRun whole = testkill::runKilledAtChange(prepare, choice, 0);
    ASSERT_EQ(whole.problem, "");
    ASSERT_EQ(whole.exitCode, 0);
    int unset = 0;
    std::vector<std::string> wrong = sweep(prepare, choice, whole.changes, [&]() -> std::string {
        if (fs::exists(real(kLocaleFile))) return "";
        ++unset;
        return startThenGerman();
    });
    EXPECT_GT(unset, 0);
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " of " << unset
                               << " cut runs with no language set lost German's clean-up:"
                               << firstOf(wrong);
}

const char kGermanLocale[] = "LANG=de_DE.UTF-8\nLC_ALL=de_DE.UTF-8\n";
const char kFrenchLocale[] = "LANG=fr_FR.UTF-8\nLC_ALL=fr_FR.UTF-8\n";

// After French's clean-up, with the user's file beside the dictionaries.
std::map<std::string, std::string> frenchCleanedUpWithTheUsersFile() {
    std::map<std::string, std::string> out = cleanedUpDictionaries();
    out[kUsersFile] = "the user's words";
    return out;
}

// The first choice of German, whose POSIX locale the system does not have: the switch sets no
// language, and nothing is cleaned up for it; the record waits. The choice of French then sets
// French and cleans up for it: every French dictionary whole, the user's file kept.
TEST_F(FirstChoice, AChoiceThatSetNoLanguageLeavesTheCleanUpToTheLanguageSet) {
    write("/opt/quorin/ebook/config/locales/de.conf", "dedict\n");
    std::string props = kLocaleProps;
    props.replace(props.find("posix.id.de-DE=de_DE.UTF-8"), 26, "posix.id.de-DE=de_QQ.UTF-8");
    write("/opt/quorin/ebook/config/locales/languages.properties", props);
    ASSERT_EQ(restart(), 0);
    freshWithTheUsersFile();
    std::map<std::string, std::string> before = dictionaries();

    int german = testkill::runInChild([&] {
        asTheScreenProcess();
        return choose("de-DE");
    });
    EXPECT_EQ(german, 0);
    EXPECT_FALSE(fs::exists(real(kLocaleFile)));
    EXPECT_EQ(describe(dictionaries()), describe(before)) << "after German's choice";
    EXPECT_TRUE(fs::exists(real(kCleanupRecord)));

    int french = testkill::runInChild([&] {
        asTheScreenProcess();
        return choose("fr-FR");
    });
    EXPECT_EQ(french, 0);
    EXPECT_EQ(fileText(real(kLocaleFile)), kFrenchLocale);
    EXPECT_EQ(describe(dictionaries()), describe(frenchCleanedUpWithTheUsersFile()));
    EXPECT_TRUE(dictionaries() == frenchCleanedUpWithTheUsersFile());
    EXPECT_FALSE(fs::exists(real(kCleanupRecord)));
}

// The first choice of French cut after it recorded its clean-up and before it set the language;
// another program then sets German in the locale file, and the module starts: the start cleans
// up nothing for French, whose language is not the one set, and the record waits; German's first
// choice then cleans up for German.
TEST_F(FirstChoice, AStartFinishesOnlyTheCleanUpOfTheLanguageSet) {
    write("/opt/quorin/ebook/config/locales/de.conf", "dedict\n");
    auto prepare = [&] { return freshWithTheUsersFile(); };
    auto choice = [&] { return choose("fr-FR"); };
    testkill::KilledRun whole = testkill::runKilledAtChange(prepare, choice, 0);
    ASSERT_EQ(whole.problem, "");
    ASSERT_EQ(whole.exitCode, 0);
    int recordedOnly = 0;
    std::vector<std::string> wrong = sweep(prepare, choice, whole.changes, [&]() -> std::string {
        if (!fs::exists(real(kCleanupRecord)) || fs::exists(real(kLocaleFile))) return "";
        ++recordedOnly;
        write(kLocaleFile, kGermanLocale);
        std::map<std::string, std::string> before = dictionaries();
        int started = testkill::runInChild([&] {
            asTheScreenProcess();
            return restart();
        });
        if (started != 0) return "the start answered " + std::to_string(started);
        std::string found;
        if (dictionaries() != before)
            found += "the start left the dictionaries " + describe(dictionaries()) + "; ";
        if (!fs::exists(real(kCleanupRecord))) found += "the start ended French's record; ";
        int chose = testkill::runInChild([&] {
            asTheScreenProcess();
            return choose("de-DE");
        });
        if (chose != 0) return found + "German's choice answered " + std::to_string(chose);
        if (dictionaries() != germanCleanedUp())
            found +=
                "after German's choice the dictionaries hold " + describe(dictionaries()) + "; ";
        if (fs::exists(real(kCleanupRecord))) found += "the clean-up is still recorded; ";
        return found;
    });
    EXPECT_GT(recordedOnly, 0);
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " of " << recordedOnly
                               << " cut runs with French recorded and German set went wrong:"
                               << firstOf(wrong);
}

// French's first folder holds a folder of its own, "frbase", beside its files.
const char* const kBaseFiles[] = {"base-0.dict", "base-1.dict"};

// Every file French keeps, by its path below its kept folder, with the folder's name.
std::vector<std::pair<std::string, std::string>> frenchKeptFiles() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const DictionaryFolder& f : kFolders)
        for (int k = 0; f.kept && k < f.files; ++k) out.emplace_back(f.name, dictionaryFile(f, k));
    for (const char* base : kBaseFiles) out.emplace_back("frdict", std::string("frbase/") + base);
    return out;
}

std::string wordsOf(const std::string& relative) {
    return "words of " + relative;
}

// The device after a first choice cut short, copied aside, so that each cut start runs on it.
class Snapshot {
  public:
    Snapshot(const std::string& root, const std::string& aside) : root_(root), aside_(aside) {}
    void take() const { copy(root_, aside_); }
    void putBack() const { copy(aside_, root_); }

  private:
    static void copy(const std::string& from, const std::string& to) {
        fs::create_directories(to);
        for (const char* top : {"/var", "/mnt"}) {
            fs::remove_all(to + top);
            if (fs::exists(from + top))
                fs::copy(from + top, to + top,
                         fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        }
    }
    std::string root_;
    std::string aside_;
};

// The sweep of every start after every cut choice, a suite of its own, which CTest runs apart.
class FirstChoiceStartedAgain : public FirstChoice {};

// A first choice of French, its kept folder "frdict" holding the folder "frbase" beside its files,
// killed at each of its changes; then the module's start killed at each of its changes, and
// started again: after each start every file French keeps is there whole, in its folder or moved
// up into the dictionaries folder ("frbase" with its files), and the user's file is kept; once
// French is set, the next start leaves the clean-up done.
TEST_F(FirstChoiceStartedAgain, ACleanUpRunAgainOverItsOwnWorkKeepsWhatItMovedUp) {
    const std::string aside = root_ + "/aside";
    Snapshot snapshot(root_, aside);
    auto prepare = [&] {
        freshScreenProcess();
        for (const char* base : kBaseFiles)
            write(std::string(kDictionaries) + "/frdict/frbase/" + base,
                  wordsOf(std::string("frbase/") + base));
        write(std::string(kDictionaries) + "/" + kUsersFile, "the user's words");
        return 0;
    };
    // Empty when every kept file is whole in its folder or moved up, and the user's file kept.
    auto keptThere = [&]() -> std::string {
        std::string lost;
        const std::string folder = real(kDictionaries);
        for (const auto& [kept, relative] : frenchKeptFiles()) {
            std::string inPlace = folder + "/" + kept + "/" + relative;
            std::string movedUp = folder + "/" + relative;
            std::string words = wordsOf(relative);
            if (fileText(inPlace) != words && fileText(movedUp) != words) lost += relative + " ";
        }
        if (fileText(folder + "/" + kUsersFile) != "the user's words") lost += kUsersFile;
        return lost.empty() ? "" : "lost " + lost;
    };
    auto start = [&] { return restart(); };
    auto fromSnapshot = [&] {
        snapshot.putBack();
        asTheScreenProcess();
        return 0;
    };
    auto choice = [&] { return choose("fr-FR"); };
    testkill::KilledRun whole = testkill::runKilledAtChange(prepare, choice, 0);
    ASSERT_EQ(whole.problem, "");
    ASSERT_EQ(whole.exitCode, 0);
    EXPECT_EQ(keptThere(), "") << "the whole choice";
    int starts = 0;
    std::vector<std::string> wrong;
    for (int killAt = 1; killAt <= whole.changes; ++killAt) {
        testkill::KilledRun cut = testkill::runKilledAtChange(prepare, choice, killAt);
        std::string where = "choice killed at change " + std::to_string(killAt);
        ASSERT_TRUE(cut.killed) << where << ": " << cut.problem;
        snapshot.take();
        testkill::KilledRun startWhole = testkill::runKilledAtChange(fromSnapshot, start, 0);
        ASSERT_EQ(startWhole.problem, "") << where;
        for (int startAt = 1; startAt <= startWhole.changes + 1; ++startAt) {
            ++starts;
            std::string at = where + ", start killed at change " + std::to_string(startAt) +
                             " of " + std::to_string(startWhole.changes);
            testkill::KilledRun cutStart =
                testkill::runKilledAtChange(fromSnapshot, start, startAt);
            if (!cutStart.problem.empty()) {
                wrong.push_back(at + ": " + cutStart.problem);
                continue;
            }
            if (std::string lost = keptThere(); !lost.empty()) {
                wrong.push_back(at + ": " + lost);
                continue;
            }
            int again = testkill::runInChild([&] {
                asTheScreenProcess();
                return restart();
            });
            std::string found =
                again == 0 ? keptThere() : "the next start answered " + std::to_string(again);
            if (found.empty() && fileText(real(kLocaleFile)) == kFrenchLocale &&
                fs::exists(real(kCleanupRecord)))
                found = "the next start left the clean-up recorded";
            if (!found.empty()) wrong.push_back(at + ", then started again: " + found);
        }
    }
    EXPECT_GT(starts, whole.changes);
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " of " << starts
                               << " cut starts lost what French keeps:" << firstOf(wrong);
}

struct LocaleFileCase {
    const char* what;
    // Run in the child before the choice, given the locale file's path; false when it could
    // not be set up.
    std::function<bool(const std::string&)> arrange;
    int error;
    // The line logged after "path=<path>": what stands before the error's text and after it.
    const char* beforeError;
    const char* afterError;
};

// What a choice logs when the locale file cannot be replaced: the line of the step that failed,
// then the switch's own.
TEST_F(FirstChoice, ALocaleFileThatCannotBeReplacedLogsTheStepThatFailed) {
    const LocaleFileCase cases[] = {
        {"a folder stands at its name",
         [](const std::string& path) { return fs::create_directories(path); }, EISDIR,
         ",error=", ":cannot open file for writing"},
        {"its bytes cannot go out (a full disk)",
         [](const std::string&) { return testkill::limitFileSize(20); }, EFBIG,
         ", error=", ":fsync failed"},
    };
    // The lines as the child logged them, and the one expected in the child's language.
    struct Logged {
        char line[512];
        char after[512];
        char expected[512];
    };
    testkill::SharedRecord<Logged> logged;
    ASSERT_TRUE(logged.ok());
    for (const LocaleFileCase& c : cases) {
        SCOPED_TRACE(c.what);
        makeFactoryFresh();
        logged.clear();
        const std::string path = real(kLocaleFile);
        int answer = testkill::runInChild([&] {
            asTheScreenProcess();
            syslogcap::clear();
            if (!c.arrange(path)) return 100;
            int rc = choose("fr-FR");
            std::string expected = "E langchooser:UPDATE_LOCALE_FILE_FAILED:path=" + path +
                                   c.beforeError + strerror(c.error) + c.afterError;
            snprintf(logged->expected, sizeof logged->expected, "%s", expected.c_str());
            std::vector<std::string> texts = syslogcap::texts();
            for (size_t i = 0; i < texts.size(); ++i) {
                if (texts[i].find("UPDATE_LOCALE_FILE_FAILED") == std::string::npos) continue;
                snprintf(logged->line, sizeof logged->line, "%s", texts[i].c_str());
                if (i + 1 < texts.size())
                    snprintf(logged->after, sizeof logged->after, "%s", texts[i + 1].c_str());
                break;
            }
            return rc;
        });
        EXPECT_EQ(answer, 0);
        EXPECT_EQ(std::string(logged->line), std::string(logged->expected));
        EXPECT_EQ(std::string(logged->after),
                  "E langchooser:CHANGE_LOCALE: utilUpdateLocaleFile:locale=fr_FR.UTF-8:"
                  "utilUpdateLocaleFile not successful");
        fs::remove_all(path);
    }
}

}  // namespace
