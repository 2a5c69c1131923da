// The device-wide switch of the user's language: process locale, preferences and locale files,
// boot images, the Accept-Language header, the metric, "localeChange" and the keyboards.
#include <errno.h>
#include <fcntl.h>
#include <glib.h>
#include <locale.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include <deviceutil.h>
#include <durable_file.h>
#include <metricrec.h>
#include <shaltor_log.h>
#include <testroot.h>
#include <urlmaker.h>

#include "langchooser.h"
#include "langchooser_internal.h"

// Has to stay outside the unnamed namespace: inside, it would declare another variable and not the
// C library's. runProgram hands it on so that the child gets this process's environment.
extern char** environ;

namespace {

const char kPrefsFile[] = "/var/local/java/prefs/com.quorin.ebook.framework/prefs";
const char kLocaleFile[] = "/var/local/system/locale";
const char kImagesDir[] = "/var/local/shaltor/low_level_screens/images";
const char kVersionFile[] = "/var/local/system/CURRENT_SOFTWARE_VERSION";

// Writes the text to a file, flushed to storage; false with errno on failure.
bool writeSynced(const std::string& path, const std::string& text, const char** what) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        *what = "cannot open file for writing";
        return false;
    }
    // A short write counts as a failure. The file may then hold part of the text, which is why
    // updatePrefsFile writes to a temporary file and removes it when this fails.
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // The flush comes before the caller's rename, so that the final name is not given to contents
    // that have yet to reach storage.
    if (ok && fsync(fd) != 0) {
        *what = "fsync failed:";
        ok = false;
    } else if (!ok) {
        *what = "cannot open file for writing";
    }
    close(fd);
    return ok;
}

std::string folderOf(const std::string& path) {
    return path.substr(0, path.rfind('/'));
}

bool makeParents(const std::string& path) {
    return g_mkdir_with_parents(folderOf(path).c_str(), 0777) == 0;
}

// Replaces the "locale=" line of the preferences file, keeping the others; read whole lines.
bool updatePrefsFile(const std::string& tag) {
    std::string path = qzDevicePath(kPrefsFile);
    const char* what = nullptr;
    std::string text;
    std::ifstream in(path);
    // A file that can't be opened counts as missing: its folders are made if needed, and the new
    // file gets the locale line alone.
    if (in) {
        std::string line;
        while (std::getline(in, line))
            if (strncasecmp(line.c_str(), "locale", 6) != 0) text += line + "\n";
    } else if (!makeParents(path)) {
        what = "cannot create directory structure under path";
    }
    text += "locale=" + tag + "\n";
    // The temporary file sits in the same folder, so rename swaps it in within one filesystem and
    // a reader sees the old file or the new one, not a mix.
    std::string temp = path + ".tmp";
    if (!what && writeSynced(temp, text, &what)) {
        if (rename(temp.c_str(), path.c_str()) == 0) {
            // The rename is on disk once the folder is.
            int error = qz_sync_folder(folderOf(path).c_str());
            if (error == 0) return true;
            // The new file is already in place here, but the update is still reported as failed
            // because the rename may not last through a power cut.
            sh_error("langchooser:UPDATE_PREFS_FILE_FAILED:path=%s,error=%s:fsync failed:",
                     path.c_str(), strerror(error));
            return false;
        }
        sh_error(
            "langchooser:UPDATE_PREFS_FILE_RENAME_FAILED:oldFile=%s,newFile=%s,error=%s:cannot "
            "rename file",
            temp.c_str(), path.c_str(), strerror(errno));
        unlink(temp.c_str());
        return false;
    }
    sh_error("langchooser:UPDATE_PREFS_FILE_FAILED:path=%s,error=%s:%s", path.c_str(),
             strerror(errno), what);
    unlink(temp.c_str());
    return false;
}

// Replaces the locale file whole: the next start reads the language before or the new one.
bool updateLocaleFile(const std::string& posix) {
    std::string path = qzDevicePath(kLocaleFile);
    const char* what = nullptr;
    if (!makeParents(path)) {
        what = "cannot create directory structure under path";
    } else if (int error =
                   qzReplaceFile(path, "LANG=" + posix + "\nLC_ALL=" + posix + "\n", 0644)) {
        if (qz_replace_failed_writing(error)) {
            // The bytes did not reach storage.
            sh_error("langchooser:UPDATE_LOCALE_FILE_FAILED:path=%s, error=%s:fsync failed",
                     path.c_str(), strerror(error));
            return false;
        }
        // The shared message below reads errno, while qzReplaceFile hands its error back as a
        // value.
        errno = error;
        what = "cannot open file for writing";
    } else {
        return true;
    }
    sh_error("langchooser:UPDATE_LOCALE_FILE_FAILED:path=%s,error=%s:%s", path.c_str(),
             strerror(errno), what);
    return false;
}

// Runs a program from the PATH with its arguments, never through a shell; its exit status.
int runProgram(const char* program, const char* argument) {
    char* argv[] = {const_cast<char*>(program), const_cast<char*>(argument), nullptr};
    pid_t pid;
    // posix_spawnp returns its error number and does not rely on errno. The result mixes such
    // numbers with exit codes, so a caller can only tell 0 from failure.
    int rc = posix_spawnp(&pid, program, nullptr, nullptr, argv, environ);
    if (rc != 0) return rc;
    int status = 0;
    // A signal can interrupt the wait before the child has ended; without the retry the child
    // would be left unreaped.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return errno;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// Failures are logged and not returned: by now both files hold the new language, so
// module_langchooser_utilChangeLocale goes on.
void sendLocaleChange(const std::string& tag, const std::string& posix) {
    sh_info("langchooser:utilSendLocaleChangeEvent::entering....");
    SipcStatus sts = 0;
    SipcHandleStruct* handle = SipcOpenEx("com.vexo33.locale", &sts);
    if (!handle) {
        sh_error(
            "langchooser:LOCALE_CHANGE_NOT_SENT:status=%d:Error creating sipc handle-- "
            "localeChange not sent",
            static_cast<int>(sts));
    } else {
        sts = SipcCreateAndSendEventWithParameters(handle, "localeChange", "%s%s", tag.c_str(),
                                                   posix.c_str());
        if (sts != 0)
            sh_error(
                "langchooser:LOCALE_CHANGE_NOT_SENT:status=%d:Error sending localeChange event",
                static_cast<int>(sts));
        else
            sh_info(
                "langchooser:LOCALE_CHANGE_SENT:langTag=%s,posixID=%s:Successfully sent "
                "localeChange event",
                tag.c_str(), posix.c_str());
        SipcClose(handle);
    }
    sh_info("langchooser:utilSendLocaleChangeEvent::exiting....");
}

// Far more than the locale file's two lines take.
constexpr size_t kLocaleFileLimit = 4096;

// The locale file's text, "" when there is none or it is longer than any we write.
std::string localeFileText() {
    int fd = open(qzDevicePath(kLocaleFile).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "";
    char bytes[kLocaleFileLimit];
    ssize_t size = read(fd, bytes, sizeof bytes);
    close(fd);
    // A read that fills the buffer may have been cut off, so 4096 bytes or more give "" while 4095
    // are accepted. A failed read gives "" too.
    return size > 0 && static_cast<size_t>(size) < sizeof bytes
               ? std::string(bytes, static_cast<size_t>(size))
               : "";
}

}  // namespace

// True if the locale file already holds the language: tag is looked up in the table for its POSIX
// id, which is compared, case ignored, with the value of a "LANG=" line. A tag not in the table
// gives false. ctx must not be null.
bool langchooserLanguageSet(LangchooserCtx* ctx, const std::string& tag) {
    std::string posix;
    for (const LanguageEntry& e : ctx->languageTable)
        if (strcasecmp(e.tag.c_str(), tag.c_str()) == 0) posix = e.posixId;
    if (posix.empty()) return false;
    const std::string text = localeFileText();
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        // rfind from 0 matches only at the start of the line, so "LC_ALL=" lines don't count. For
        // "LANG=fr_CA.utf8" the + 5 leaves "fr_CA.utf8" to compare.
        if (line.rfind("LANG=", 0) == 0 && strcasecmp(line.c_str() + 5, posix.c_str()) == 0)
            return true;
        at = end + 1;
    }
    return false;
}

extern "C" {

// The path is mapped here, so callers pass it as it stands on the device. Anything stat can reach
// counts, folders included, and a null path gives 0.
int module_langchooser_utilDoesFileExist(const char* path) {
    struct stat st;
    return path && stat(qzDevicePath(path).c_str(), &st) == 0 ? 1 : 0;
}

// An error in localizing the images returns before install_boot_images runs, so images that were
// not made are not installed. The call waits for that program to end, and failures are only
// logged.
void module_langchooser_replaceBootImage(const char* locale) {
    int err = shaltor_localize_low_level_images(locale);
    if (err) {
        sh_error("langchooser:LOCALIZE_SCREENS_FAILED:err=%d,locale=%s:%s", err,
                 locale ? locale : "", strerror(err));
        return;
    }
    int rc = runProgram("install_boot_images", kImagesDir);
    if (rc != 0)
        sh_error(
            "langchooser:INSTALL_BOOT_IMAGES_FAILED:returnCode=%d:Error running "
            "install_boot_images",
            rc);
}

// Asks three sources in order. The version file, if it can be opened, decides alone; without it
// the kFactoryFresh file means 1, and only then is the Sipc property read. A failed version query
// or Sipc call gives 0.
int module_langchooser_isBootAfterUpdate(void) {
    FILE* f = fopen(qzDevicePath(kVersionFile).c_str(), "r");
    if (f) {
        // 14 bytes are read into 15, which leaves room for the closing zero strtoull needs. An
        // empty file counts as version 0.
        char buf[15] = "";
        size_t n = fread(buf, 1, 14, f);
        fclose(f);
        buf[n] = '\0';
        uint64_t recorded = strtoull(buf, nullptr, 10);
        int64_t running = 0;
        if (getSoftwareVersion(&running) == 0 && static_cast<uint64_t>(running) > recorded)
            return 1;
        return 0;
    }
    if (module_langchooser_utilDoesFileExist(kFactoryFresh)) return 1;
    SipcHandleStruct* handle = SipcOpenNoName();
    if (!handle) {
        sh_error("langchooser:LANGCHOOSER :Error creating Sipc handle:event not checked");
        return 0;
    }
    int value = 0;
    SipcStatus sts = SipcGetIntProperty(handle, "com.vexo33.ota", "isBootAfterUpdate", &value);
    SipcClose(handle);
    return sts == 0 && value == 1 ? 1 : 0;
}

// The order matters. setlocale comes first, so an id the system lacks stops the switch before a
// file is written. Then the preferences and the locale file are written, and a failure of either
// ends the call without undoing earlier steps. After that, errors are logged and the rest still
// runs.
void module_langchooser_utilChangeLocale(void* data, const char* locale) {
    auto* ctx = static_cast<LangchooserCtx*>(data);
    if (!ctx || !locale) return;
    // Read before the switch, since the setlocale below changes the answer and may overwrite the
    // text current points to. The old tag is copied because the keyboards step at the end needs
    // it.
    const char* current = setlocale(LC_ALL, nullptr);
    const char* prev = module_langchooser_utilGetLocaleFromPosix(data, current);
    std::string previous = prev ? prev : "";
    const LanguageEntry* entry = nullptr;
    for (const LanguageEntry& e : ctx->languageTable)
        if (strcasecmp(e.tag.c_str(), locale) == 0) entry = &e;
    if (!entry) {
        sh_error(
            "langchooser:GET_LOCALE_POSIX_ID_FAILED:locale=%s:getLocalePosixId() called on a "
            "locale ID that isn't installed on the system",
            locale);
        sh_error(
            "langchooser:LOCALE_NOT_INSTALLED:locale=%s:changeLocale to non-installed locale-- "
            "locale not changed",
            locale);
        return;
    }
    const std::string tag = entry->tag, posix = entry->posixId;
    const std::string header =
        entry->acceptLanguageHeader.empty() ? locale : entry->acceptLanguageHeader;
    sh_info("langchooser:CHANGE_LOCALE:newLocale=%s, posixID=%s:changeLocale called", tag.c_str(),
            posix.c_str());
    if (!setlocale(LC_ALL, posix.c_str())) {
        sh_error(
            "langchooser:POSIX_LOCALE_NOT_CHANGED:posixID=%s:setlocale() call failed-- shaltor "
            "locale not changed",
            posix.c_str());
        return;
    }
    if (!updatePrefsFile(tag)) {
        sh_error(
            "langchooser:CHANGE_LOCALE: utilUpdatePrefsFile:locale=%s:utilUpdatePrefsFile not "
            "successful",
            tag.c_str());
        return;
    }
    if (!updateLocaleFile(posix)) {
        sh_error(
            "langchooser:CHANGE_LOCALE: utilUpdateLocaleFile:locale=%s:utilUpdateLocaleFile "
            "not successful",
            posix.c_str());
        return;
    }
    sh_info("langchooser:CHANGE_LOCALE::prefslocale and varlocale were successfully written");
    module_langchooser_replaceBootImage(posix.c_str());
    sh_info("langchooser:utilUpdateAcceptLanguage::entering....");
    int rc = updateHeader("Accept-Language", header.c_str());
    if (rc != 0)
        sh_error(
            "langchooser:ACCEPT_LANGUAGE_NOT_UPDATED:status=%d:updateHeader() returned an error",
            rc);
    sh_info("langchooser:utilUpdateAcceptLanguage::exiting....");
    record_device_metric("shaltor", "ChangeLocale", locale, 1, nullptr, 0, 0);
    sendLocaleChange(tag, posix);
    // Keyboards are touched only while the kFactoryFresh file exists, so on other devices the
    // stored choice stays. If the old locale was not in the table, previous is empty and
    // langchooserChooseKeyboards ends without a change.
    if (module_langchooser_utilDoesFileExist(kFactoryFresh))
        langchooserChooseKeyboards(ctx, previous, tag);
    sh_info(
        "langchooser:CHANGE_LOCALE:prefsLocale=%s, varLocale=%s:changeLocale successfully "
        "returning",
        tag.c_str(), posix.c_str());
}

}  // extern "C"
