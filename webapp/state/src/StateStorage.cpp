// Locating and opening the files of the state tree.
#include <glib/gstdio.h>
#include <unistd.h>

#include <cstring>

#include "webappstate/StateStorage.h"
#include "webapputil/QwaLog.h"

namespace quorin::qwa::contextState {

namespace {

constexpr guint32 kPrivateFolderMode = 0700;

void raiseIfError(GError* error) {
    if (error == nullptr) return;
    std::unique_ptr<GError, util::GErrorDeleter> held(error);
    util::throwIfGIOInterrupted(error);
    util::throwIfGtkError(error);
}

GFileType typeOf(GFile& file, GFileQueryInfoFlags flags) {
    return g_file_query_file_type(&file, flags, nullptr);
}

bool folderExists(GFile& file) {
    return typeOf(file, G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS) == G_FILE_TYPE_DIRECTORY;
}

// The tree holds other applications' states: it must be ours and closed to others.
void makePrivateFolder(GFile& folder, GCancellable* cancellable, bool withParents) {
    GError* error = nullptr;
    if (withParents)
        g_file_make_directory_with_parents(&folder, cancellable, &error);
    else
        g_file_make_directory(&folder, cancellable, &error);
    if (error != nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_EXISTS)) {
        g_error_free(error);
        return;
    }
    raiseIfError(error);
    g_file_set_attribute_uint32(&folder, G_FILE_ATTRIBUTE_UNIX_MODE, kPrivateFolderMode,
                                G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, cancellable, &error);
    raiseIfError(error);
}

// `flags` tell whether the folder itself (a link) or what it leads to is looked at.
void checkOwnedByUs(GFile& folder, const char* uri, GCancellable* cancellable,
                    GFileQueryInfoFlags flags = G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS) {
    GError* error = nullptr;
    GFileInfo* raw =
        g_file_query_info(&folder, G_FILE_ATTRIBUTE_UNIX_UID, flags, cancellable, &error);
    raiseIfError(error);
    std::unique_ptr<GFileInfo, util::GObjectDeleter> info(raw);
    if (g_file_info_has_attribute(raw, G_FILE_ATTRIBUTE_UNIX_UID) &&
        g_file_info_get_attribute_uint32(raw, G_FILE_ATTRIBUTE_UNIX_UID) != getuid())
        throw std::runtime_error(std::string(uri) + " is not owned by this user.");
}

// A root that is a link (a tree moved elsewhere, its place left a link to it) is the folder it
// leads to, for a save and a load alike: the link and that folder must both be ours. A link that
// leads to no folder is refused before anything is written, never made a folder through.
void checkLinkedRoot(GFile& root, const char* uri, GCancellable* cancellable, bool create) {
    checkOwnedByUs(root, uri, cancellable);
    if (typeOf(root, G_FILE_QUERY_INFO_NONE) != G_FILE_TYPE_DIRECTORY) {
        if (!create) throw std::runtime_error(std::string(uri) + " did not exist.");
        throw std::runtime_error(std::string(uri) + " is a link to no folder.");
    }
    checkOwnedByUs(root, uri, cancellable, G_FILE_QUERY_INFO_NONE);
}

// An id names one file or folder of the tree, never a way out of it.
void checkPathComponent(const char* id, const char* what) {
    if (id[0] == '\0' || std::strchr(id, '/') != nullptr || std::strcmp(id, ".") == 0 ||
        std::strcmp(id, "..") == 0)
        throw std::invalid_argument(std::string(what) + " is not a single path component");
}

}  // namespace

std::shared_ptr<GFile> getRootFolder(const char* rootFolderUri, GCancellable* cancellable,
                                     bool create) {
    if (rootFolderUri == nullptr)
        throw std::invalid_argument("rootFolderUri argument to method was NULL");
    GFile* raw = g_file_new_for_uri(rootFolderUri);
    if (raw == nullptr)
        throw std::runtime_error(std::string(rootFolderUri) +
                                 " - Failed to create file abstraction.");
    std::shared_ptr<GFile> root(raw, util::GObjectDeleter());
    if (typeOf(*root, G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS) == G_FILE_TYPE_SYMBOLIC_LINK) {
        checkLinkedRoot(*root, rootFolderUri, cancellable, create);
        return root;
    }
    if (!folderExists(*root)) {
        if (!create) throw std::runtime_error(std::string(rootFolderUri) + " did not exist.");
        QWA_LOG_D("TirroExecutionContext.getRootFolder",
                  " - about to try to create root folder as \"%s\"", rootFolderUri);
        makePrivateFolder(*root, cancellable, true);
    }
    checkOwnedByUs(*root, rootFolderUri, cancellable);
    return root;
}

std::shared_ptr<GFile> getStateFile(const char* appId, const char* stateId, GFile& rootFolder) {
    if (appId == nullptr) throw std::invalid_argument("appId argument to method was NULL");
    if (stateId == nullptr) throw std::invalid_argument("stateId argument to method was NULL");
    checkPathComponent(appId, "appId");
    checkPathComponent(stateId, "stateId");
    std::string child = std::string(appId) + "/" + stateId + ".xml";
    GFile* raw = g_file_get_child(&rootFolder, child.c_str());
    if (raw == nullptr) throw std::runtime_error(child + " - Failed to create file abstraction.");
    return std::shared_ptr<GFile>(raw, util::GObjectDeleter());
}

std::shared_ptr<GInputStream> openStateFileForRead(GFile& file, GCancellable* cancellable) {
    GError* error = nullptr;
    GFileInputStream* stream = g_file_read(&file, cancellable, &error);
    raiseIfError(error);
    return std::shared_ptr<GInputStream>(G_INPUT_STREAM(stream), util::GObjectDeleter());
}

std::shared_ptr<GOutputStream> openStateFileForWrite(GFile& file, GCancellable* cancellable,
                                                     bool replace) {
    std::unique_ptr<GFile, util::GObjectDeleter> parent(g_file_get_parent(&file));
    if (parent && !folderExists(*parent)) makePrivateFolder(*parent, cancellable, false);
    GError* error = nullptr;
    GFileOutputStream* stream = g_file_create(&file, G_FILE_CREATE_PRIVATE, cancellable, &error);
    if (stream == nullptr && replace && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_EXISTS)) {
        g_clear_error(&error);
        stream = g_file_replace(&file, nullptr, FALSE,
                                static_cast<GFileCreateFlags>(G_FILE_CREATE_PRIVATE |
                                                              G_FILE_CREATE_REPLACE_DESTINATION),
                                cancellable, &error);
    }
    raiseIfError(error);
    return std::shared_ptr<GOutputStream>(G_OUTPUT_STREAM(stream), util::GObjectDeleter());
}

}  // namespace quorin::qwa::contextState
