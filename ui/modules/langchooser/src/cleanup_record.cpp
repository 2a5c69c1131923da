// The record that a first choice's clean-up is pending: written whole before the choice changes
// anything, removed once the clean-up has run, so that a choice cut short is finished by the
// module's next start (once the choice set the language) or by the next choice.
#include <errno.h>
#include <fcntl.h>
#include <glib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include <durable_file.h>
#include <shaltor_log.h>
#include <testroot.h>

#include "langchooser.h"
#include "langchooser_internal.h"

namespace {

const char kCleanupRecordFolder[] = "/var/local/shaltor/langchooser";
const char kCleanupRecordFile[] = "/var/local/shaltor/langchooser/cleanup_pending";
// A language tag and its line break fit many times over.
constexpr size_t kCleanupRecordLimit = 128;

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
    int error =
        g_mkdir_with_parents(qzDevicePath(kCleanupRecordFolder).c_str(), 0755) == 0 ? 0 : errno;
    if (!error) error = qzReplaceFile(path, tag + "\n", 0644);
    if (error)
        sh_error(
            "langchooser:CLEANUP_RECORD_FAILED:path=%s,error=%s:cannot record the pending "
            "clean-up",
            path.c_str(), strerror(error));
}

void langchooserEndCleanup() {
    const std::string path = qzDevicePath(kCleanupRecordFile);
    if (unlink(path.c_str()) != 0 && errno != ENOENT)
        sh_error(
            "langchooser:CLEANUP_RECORD_FAILED:path=%s,error=%s:cannot remove the record of the "
            "clean-up",
            path.c_str(), strerror(errno));
}

void langchooserRunCleanup(LangchooserCtx* ctx, const std::string& tag) {
    module_langchooser_utilDeleteExtraDictionaries(ctx, tag.c_str());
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
    sh_info("langchooser:LANGCHOOSER:Finishing the clean-up of the first choice:langTag=%s", tag);
    langchooserRunCleanup(ctx, tag);
}
