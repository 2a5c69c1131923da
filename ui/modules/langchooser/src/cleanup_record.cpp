// The record that a first choice's clean-up is pending: written whole before the choice changes
// anything, removed once the clean-up has run, so that a choice cut short is finished by the
// module's next start (once the locale file names the record's language) or by the next choice.
// Beside it, written before it and removed after it, the names that stood in the dictionaries
// folder then: a clean-up run again over its own work removes only those, never what it moved up
// out of a kept folder.
#include <errno.h>
#include <fcntl.h>
#include <glib.h>
#include <string.h>
#include <unistd.h>

#include <set>
#include <string>

#include <durable_file.h>
#include <shaltor_log.h>
#include <testroot.h>

#include "langchooser.h"
#include "langchooser_internal.h"

namespace {

const char kCleanupRecordFolder[] = "/var/local/shaltor/langchooser";
const char kCleanupRecordFile[] = "/var/local/shaltor/langchooser/cleanup_pending";
const char kCleanupNamesFile[] = "/var/local/shaltor/langchooser/cleanup_names";
// A language tag and its line break fit many times over.
constexpr size_t kCleanupRecordLimit = 128;
// Far more than the names of a device's dictionaries take; a longer list is not one of ours.
constexpr size_t kCleanupNamesLimit = 1u << 20;

bool isTagCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// The tag a record holds, "" when it holds no tag: one line of letters, digits and dashes.
std::string recordedTag(const char* bytes, size_t size) {
    std::string text(bytes, size);
    if (text.empty() || text.back() != '\n') return "";
    text.pop_back();
    for (char c : text)
        if (!isTagCharacter(c)) return "";
    return text;
}

void logRecordFailure(const std::string& path, int error, const char* what) {
    sh_error("langchooser:CLEANUP_RECORD_FAILED:path=%s,error=%s:%s", path.c_str(), strerror(error),
             what);
}

// The names in the dictionaries folder now, a line each (a name holding a line break is left
// out: it stays).
std::string currentNames() {
    std::string text;
    for (const std::string& name : langchooserDictionaryNames())
        if (name.find('\n') == std::string::npos) text += name + "\n";
    return text;
}

// The names recorded beside the record; false when there are none (a record written before
// names were kept) or they cannot be read whole.
bool recordedNames(std::set<std::string>& names) {
    names.clear();
    int fd = open(qzDevicePath(kCleanupNamesFile).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    std::string text;
    char chunk[4096];
    ssize_t got = 0;
    while (text.size() <= kCleanupNamesLimit && (got = read(fd, chunk, sizeof chunk)) > 0)
        text.append(chunk, static_cast<size_t>(got));
    close(fd);
    if (got < 0 || text.size() > kCleanupNamesLimit || (!text.empty() && text.back() != '\n'))
        return false;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        names.insert(text.substr(at, end - at));
        at = end + 1;
    }
    return true;
}

}  // namespace

bool langchooserCleanupPending(std::string* tag) {
    if (tag) tag->clear();
    int fd = open(qzDevicePath(kCleanupRecordFile).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    char bytes[kCleanupRecordLimit];
    ssize_t size = tag ? read(fd, bytes, sizeof bytes) : 0;
    close(fd);
    if (size > 0 && static_cast<size_t>(size) < sizeof bytes)
        *tag = recordedTag(bytes, static_cast<size_t>(size));
    return true;
}

void langchooserRecordCleanup(const std::string& tag) {
    const std::string path = qzDevicePath(kCleanupRecordFile);
    const std::string namesPath = qzDevicePath(kCleanupNamesFile);
    int error =
        g_mkdir_with_parents(qzDevicePath(kCleanupRecordFolder).c_str(), 0755) == 0 ? 0 : errno;
    // The names go first: a record is never read beside names older than itself.
    if (!error) error = qzReplaceFile(namesPath, currentNames(), 0644);
    if (error) logRecordFailure(namesPath, error, "cannot record the pending clean-up");
    if (!error) error = qzReplaceFile(path, tag + "\n", 0644);
    if (error) logRecordFailure(path, error, "cannot record the pending clean-up");
}

void langchooserEndCleanup() {
    for (const char* file : {kCleanupRecordFile, kCleanupNamesFile}) {
        const std::string path = qzDevicePath(file);
        if (unlink(path.c_str()) != 0 && errno != ENOENT)
            logRecordFailure(path, errno, "cannot remove the record of the clean-up");
    }
}

void langchooserRunCleanup(LangchooserCtx* ctx, const std::string& tag) {
    std::set<std::string> stood;
    const bool named = recordedNames(stood);
    langchooserDeleteExtraDictionaries(ctx, tag.c_str(), named ? &stood : nullptr);
    module_langchooser_utilDeleteExtraContentPacks(ctx, tag.substr(0, 49).c_str());
    langchooserEndCleanup();
}

void langchooserFinishPendingCleanup(LangchooserCtx* ctx) {
    std::string recorded;
    if (!langchooserCleanupPending(&recorded)) return;
    const char* tag = module_langchooser_utilGetLocaleLangTag(ctx, recorded.c_str());
    if (!tag) {
        sh_error(
            "langchooser:CLEANUP_RECORD_FAILED:langTag=%s:the pending clean-up names no "
            "installed language",
            recorded.c_str());
        langchooserEndCleanup();
        return;
    }
    if (!langchooserLanguageSet(ctx, tag)) {
        sh_info(
            "langchooser:LANGCHOOSER:The pending clean-up waits for its language to be set:"
            "langTag=%s",
            tag);
        return;
    }
    sh_info("langchooser:LANGCHOOSER:Finishing the clean-up of the first choice:langTag=%s", tag);
    langchooserRunCleanup(ctx, tag);
}
