// After a language is set: the keyboards of a factory-fresh device, and the removal of other
// languages' dictionaries, fonts and voices. Folders are removed with an unlinkat walk that
// never follows a link.
#include <cjson/cJSON.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <durable_file.h>
#include <shaltor_log.h>
#include <testroot.h>

#include "langchooser.h"
#include "langchooser_internal.h"

namespace {

const char kCleanupLocalesDir[] = "/opt/quorin/ebook/config/locales";
const char kDictionaries[] = "/mnt/us/documents/dictionaries";
const char kFonts[] = "/mnt/us/system/fonts";
const char kManifests[] = "/usr/lib/font/manifests";
const char kVoice[] = "/mnt/us/voice";
const char kAsrDevice[] = "/var/local/system/ASR_DEVICE";
const char kKeyboardConf[] = "/var/local/system/keyboard.conf";

// Empty pieces between separators are kept, but a last separator adds none: "a,,b" gives "a", ""
// and "b", "a," gives just "a", and an empty text gives nothing.
std::vector<std::string> splitOn(const std::string& text, char sep) {
    std::vector<std::string> out;
    std::stringstream s(text);
    std::string piece;
    while (std::getline(s, piece, sep)) out.push_back(piece);
    return out;
}

// Empties the folder open at dirFd, entries told apart with fstatat without following links.
int removeContents(int dirFd) {
    // The stream now owns dirFd, so closedir closes it; if no stream can be made it is closed by
    // hand. The caller must not close it again in either case.
    DIR* dir = fdopendir(dirFd);
    if (!dir) {
        close(dirFd);
        return errno;
    }
    // An entry that fails does not stop the walk. The result is the last error met, and 0 only if
    // every entry went.
    int err = 0;
    while (dirent* e = readdir(dir)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        struct stat st;
        // Names are looked up in the open folder, not through its path, so renaming a parent
        // meanwhile can't redirect the walk. A link to a folder counts as a link here and is
        // itself unlinked below.
        if (fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            err = errno;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            // The subfolder has to be empty before AT_REMOVEDIR works, hence the order of the
            // three tests. O_NOFOLLOW makes the open fail if the name has turned into a link since
            // fstatat. The inner call closes sub, and each level of depth holds one descriptor
            // open.
            int sub =
                openat(dirfd(dir), e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0 || removeContents(sub) != 0 ||
                unlinkat(dirfd(dir), e->d_name, AT_REMOVEDIR) != 0)
                err = errno ? errno : EIO;
        } else if (unlinkat(dirfd(dir), e->d_name, 0) != 0) {
            err = errno;
        }
    }
    closedir(dir);
    return err;
}

// Takes the text up to the first white space, so a list in the file can't contain spaces: "a,b c"
// yields "a,b". ok turns false when the file can't be opened or has no word.
std::string readWord(const std::string& path, bool* ok) {
    std::ifstream in(path);
    std::string word;
    *ok = static_cast<bool>(in >> word);
    return word;
}

// Moves every entry of a kept dictionary folder up into the dictionaries folder, then removes
// the folder; false when a move fails (the whole clean-up ends).
bool installKept(const std::string& root, const std::string& name) {
    std::string folder = root + "/" + name;
    DIR* d = opendir(folder.c_str());
    if (!d) {
        sh_error("langchooser:OPEN_DIRECTORY_FAILED:dirName=%s:Error opening dictionary directory",
                 folder.c_str());
        // True, because only a failed move may end the caller's clean-up.
        return true;
    }
    bool ok = true;
    while (dirent* e = readdir(d)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        std::string from = folder + "/" + e->d_name, to = root + "/" + e->d_name;
        // rename replaces a file of the same name already in root. A path over 511 bytes counts as
        // a failed move. Entries moved before a failure stay in root.
        if (from.size() > 511 || to.size() > 511 || rename(from.c_str(), to.c_str()) != 0) {
            sh_error(
                "langchooser:DICTIONARY_SETUP_MOVE_FAILED:file=%s:Failed to install dictionary",
                from.c_str());
            ok = false;
            break;
        }
    }
    closedir(d);
    if (ok) {
        // Reached only after every entry was moved; removing the folder sooner would delete
        // dictionary files still in it. A failure here is logged and the result stays true.
        int rc = langchooserRemoveTree(folder);
        if (rc)
            sh_error(
                "langchooser:DELETE_DICTIONARIES_FAILED:returnCode=%d:Error deleting unneeded "
                "dictionary directory",
                rc);
    }
    return ok;
}

// Tries the whole tag, then drops the last subtag each round: "zh-Hans-CN", "zh-Hans", "zh". A
// list with "zh" therefore covers all three, while one with only "zh-Hans" does not cover "zh".
// Case counts.
bool tagMatches(std::string tag, const std::vector<std::string>& languages) {
    for (;;) {
        for (const std::string& l : languages)
            if (l == tag) return true;
        size_t dash = tag.rfind('-');
        if (dash == std::string::npos) return false;
        tag.resize(dash);
    }
}

// The keyboards to store: the new defaults when the user kept the old ones, else the current
// list with the new defaults it lacks.
std::string keyboardList(const std::string& current, const std::string& previous,
                         const std::string& fresh) {
    // Equal length with each old default present counts as unchanged, whatever the order. With
    // previous "a:b" and fresh "c:a", a current "b:a" gives "c:a".
    bool keptDefaults = current.size() == previous.size();
    for (const std::string& k : splitOn(previous, ':'))
        if (current.find(k) == std::string::npos) keptDefaults = false;
    if (keptDefaults) return fresh;
    // The user's list stays in front and is only added to: with the same previous and fresh,
    // "b:a:d" lacks just "c" and becomes "b:a:d:c".
    std::string list = current;
    for (const std::string& k : splitOn(fresh, ':'))
        if (list.find(k) == std::string::npos) list += ":" + k;
    return list;
}

// A text as printf prints it: "(null)" for none.
const char* orNull(const char* text) {
    // cJSON returns null when it can't print, and adding a null pointer to a std::string is
    // undefined.
    return text ? text : "(null)";
}

void writeKeyboardConf(const std::string& list, const std::string& language) {
    std::string path = qzDevicePath(kKeyboardConf);
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        sh_error(
            "langchooser:KEYBOARD_CONF_WRITE_ERROR:Sipc calls to keyboard failed, but "
            "keyboard.conf file already exists:-- new keyboard.conf file not written");
        return;
    }
    cJSON* o = cJSON_CreateObject();
    cJSON* sel = cJSON_CreateString(list.c_str());
    cJSON* cur = cJSON_CreateString(language.c_str());
    // Printing a string item yields it quoted and escaped, so the result can be set straight into
    // the JSON text below.
    char* selText = cJSON_PrintUnformatted(sel);
    char* curText = cJSON_PrintUnformatted(cur);
    // Written whole or not at all: the keyboard reads it at its start, and a file that exists
    // is never written again.
    const std::string text = std::string("{\n\t\"selected\": ") + orNull(selText) +
                             ",\n\t\"current\": " + orNull(curText) + "\n}\n";
    const int error = qzReplaceFile(path, text, 0666);
    if (qz_replace_failed_writing(error))
        sh_error("langchooser:KEYBOARD_CONF_WRITE_ERROR:fclose() on keyboard.conf failed:");
    else if (error != 0)
        sh_error("langchooser:KEYBOARD_CONF_WRITE_ERROR:fopen() on keyboard.conf failed:");
    free(selText);
    free(curText);
    cJSON_Delete(sel);
    cJSON_Delete(cur);
    cJSON_Delete(o);
}

}  // namespace

// Gives 0 or an errno value; a path that does not exist gives ENOENT, not success.
int langchooserRemoveTree(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return unlink(path.c_str()) == 0 ? 0 : errno;  // links too
    // The type is checked again by the open itself: if a link has replaced the folder since lstat,
    // this fails and the link's target is left alone. removeContents closes fd.
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    int err = removeContents(fd);
    if (err == 0 && rmdir(path.c_str()) != 0) err = errno;
    return err;
}

// Tries the keyboard's Sipc properties first and turns to keyboard.conf if either can't be set.
// Both tags need a default keyboard in the language table, or nothing is changed.
void langchooserChooseKeyboards(LangchooserCtx* ctx, const std::string& previous,
                                const std::string& tag) {
    const char* prevKb = module_langchooser_utilGetDefaultKeyboard(ctx, previous.c_str());
    const char* newKb = module_langchooser_utilGetDefaultKeyboard(ctx, tag.c_str());
    if (!prevKb || !newKb) {
        sh_error(
            "langchooser:KEYBOARD_CHANGE_NOT SENT :utilSendKeyboardChangeEvent: :defaultKeyboard "
            "or prevDefaultKeyboard is NULL");
        return;
    }
    SipcHandleStruct* handle = SipcOpen("com.vexo33.shaltor.langchooser");
    if (!handle) {
        sh_error(
            "langchooser:KEYBOARD_CHANGE_NOT_SENT :Error creating Sipc handle:-- keyboardChange "
            "not sent");
        return;
    }
    std::string fresh = newKb, prev = prevKb;
    // The first new default becomes the current keyboard: "c:a" gives "c". Without a ":" find
    // returns npos and substr takes the whole text.
    std::string language = fresh.substr(0, fresh.find(':'));
    char* current = nullptr;
    SipcStatus sts = SipcGetStringProperty(handle, "com.vexo33.keyboard", "languages", &current);
    std::string list = fresh;
    bool stored = false;
    if (sts != 0) {
        sh_warn(
            "langchooser:KEYBOARD_GET_STRING_PROPERTY:status=%d:failed to get string property, "
            "kb might not launched",
            static_cast<int>(sts));
    } else {
        list = keyboardList(current ? current : "", prev, fresh);
        // The current keyboard is set only once the list has been stored. If either call fails,
        // stored stays false and the same list goes to keyboard.conf.
        sts = SipcSetStringProperty(handle, "com.vexo33.keyboard", "languages", list.c_str());
        if (sts != 0)
            sh_error(
                "langchooser:KEYBOARD_CHANGE_NOT_SENT:status=%d:Error sending keyboardChange "
                "event -- languages",
                static_cast<int>(sts));
        else if ((sts = SipcSetStringProperty(handle, "com.vexo33.keyboard", "language",
                                              language.c_str())) != 0)
            sh_error(
                "langchooser:KEYBOARD_CHANGE_NOT_SENT:status=%d:Error sending keyboardChange "
                "event -- language",
                static_cast<int>(sts));
        else
            stored = true;
    }
    SipcFreeString(current);
    SipcClose(handle);
    if (!stored) writeKeyboardConf(list, language);
}

// Leaving out names with a "." drops "." and "..", hidden entries and files with an extension. A
// missing folder gives an empty list.
std::vector<std::string> langchooserDictionaryNames() {
    std::vector<std::string> names;
    DIR* d = opendir(qzDevicePath(kDictionaries).c_str());
    if (!d) return names;
    while (dirent* e = readdir(d))
        if (!strchr(e->d_name, '.')) names.push_back(e->d_name);
    closedir(d);
    return names;
}

// No dictionary is touched until the config file has been found and read. A given stood limits
// removal to the names in it; with null every dictionary not kept goes. Kept ones are installed
// either way, except in demo mode, where they stay in their folders.
void langchooserDeleteExtraDictionaries(LangchooserCtx* ctx, const char* tag,
                                        const std::set<std::string>* stood) {
    if (!ctx || !tag) return;
    std::string name = tag, conf;
    for (;;) {
        // "pt-BR" tries pt-BR.conf and then pt.conf.
        conf = qzDevicePath(std::string(kCleanupLocalesDir) + "/" + name + ".conf");
        if (access(conf.c_str(), F_OK) == 0) break;
        size_t dash = name.rfind('-');
        if (dash == std::string::npos) {
            sh_error(
                "langchooser:DICTIONARY_SETUP_CONFIG_FAILED:langTag=%s:Failed to find dictionary "
                "config file",
                tag);
            return;
        }
        name.resize(dash);
    }
    bool ok = false;
    std::string word = readWord(conf, &ok);
    // An overlong word is refused, not cut: a cut list would lose names, and their folders would
    // be removed as unneeded.
    if (!ok || word.size() > 51) {
        sh_error("langchooser:DICTIONARY_SETUP_CONFIG_FAILED:errno=%d:fscanf failed", errno);
        return;
    }
    std::vector<std::string> kept = splitOn(word, ',');
    std::string root = qzDevicePath(kDictionaries);
    // The names are collected before the first pass, so entries that installKept moves into root
    // are not themselves taken for dictionaries in this loop.
    for (const std::string& entry : langchooserDictionaryNames()) {
        bool keep = std::find(kept.begin(), kept.end(), entry) != kept.end();
        if (keep) {
            if (ctx->demoMode) continue;
            if (!installKept(root, entry)) return;
            continue;
        }
        if (stood && stood->count(entry) == 0) continue;
        int rc = langchooserRemoveTree(root + "/" + entry);
        if (rc)
            sh_error(
                "langchooser:DELETE_DICTIONARIES_FAILED:returnCode=%d:Error deleting unneeded "
                "dictionary directory",
                rc);
    }
}

extern "C" {

void module_langchooser_utilDeleteExtraDictionaries(void* data, const char* tag) {
    langchooserDeleteExtraDictionaries(static_cast<LangchooserCtx*>(data), tag, nullptr);
}

// Returns 1 if the listed languages cover neither tag nor a shorter form of it, and 0 if they do
// or the manifest has no languages text. With 1, *files may still be null; otherwise it is a copy
// the caller frees.
int module_langchooser_utilShouldDeleteFontFiles(const char* manifest, const char* tag,
                                                 char** files) {
    if (files) *files = nullptr;
    // After a failed parse root is null, the lookups find nothing and the languages check returns
    // 0, so a broken manifest deletes nothing.
    cJSON* root = manifest ? cJSON_Parse(manifest) : nullptr;
    const cJSON* langs = cJSON_GetObjectItemCaseSensitive(root, "languages");
    const cJSON* list = cJSON_GetObjectItemCaseSensitive(root, "files");
    if (!cJSON_IsString(langs)) {
        sh_error("langchooser:MISSING_ELEMENTS_MANIFEST::Missing elements in Manifest File");
        cJSON_Delete(root);
        return 0;
    }
    bool keep = tagMatches(tag ? tag : "", splitOn(langs->valuestring, ','));
    if (!keep && files && cJSON_IsString(list)) *files = strdup(list->valuestring);
    cJSON_Delete(root);
    return keep ? 0 : 1;
}

void module_langchooser_utilDeleteExtraContentPacks(void*, const char* tag) {
    std::string dir = qzDevicePath(kManifests);
    DIR* d = opendir(dir.c_str());
    if (!d) {
        sh_error("def:CANNOT_OPEN_DIRECTORY:Error opening the directory %s:", dir.c_str());
        return;
    }
    std::string fonts = qzDevicePath(kFonts);
    while (dirent* e = readdir(d)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        std::ifstream in(dir + "/" + e->d_name);
        std::stringstream text;
        text << in.rdbuf();
        // Parsed here only so that a broken manifest is logged and skipped; the call below parses
        // the text again for itself.
        cJSON* probe = cJSON_Parse(text.str().c_str());
        if (!probe) {
            sh_error("def:json:Error in JSON:");
            continue;
        }
        cJSON_Delete(probe);
        char* files = nullptr;
        if (module_langchooser_utilShouldDeleteFontFiles(text.str().c_str(), tag, &files) &&
            files) {
            for (const std::string& f : splitOn(files, ',')) {
                // Only a plain file name may be added to the fonts path: a "/" or ".." would lead
                // out of the folder, and an empty piece would name the folder itself.
                if (f.empty() || f.find('/') != std::string::npos || f == "..") continue;
                if (unlink((fonts + "/" + f).c_str()) != 0)
                    sh_error(
                        "langchooser:FONT_DELETION:rtnCode=%d, fontFile=%s:Error while deleting "
                        "the Font files",
                        errno, f.c_str());
            }
        }
        free(files);
    }
    closedir(d);
}

void module_langchooser_utilDeleteVoiceDataIfExist(void) {
    // Where ASR_DEVICE exists the voice data stays. The path is passed unmapped because the callee
    // maps it.
    if (module_langchooser_utilDoesFileExist(kAsrDevice)) return;
    std::string voice = qzDevicePath(kVoice);
    // Opened only to learn whether the folder is there. opendir follows a link but
    // langchooserRemoveTree does not, so if voice is a link, the link alone is removed.
    DIR* d = opendir(voice.c_str());
    if (!d) {
        sh_error("langchooser:OPEN_DIRECTORY_FAILED:dirName=%s:Error opening dictionary directory",
                 voice.c_str());
        return;
    }
    closedir(d);
    int rc = langchooserRemoveTree(voice);
    if (rc)
        sh_error(
            "langchooser:DELETE_VOICE_DIRECTORY_FAILED:returnCode=%d:Error deleting voice files "
            "directory",
            rc);
}

}  // extern "C"
