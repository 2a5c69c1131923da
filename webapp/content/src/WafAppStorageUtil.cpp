// Application storage folders: creation, quarantine and purge, URIs and paths.
#include "webappcontent/WafAppStorageUtil.h"

#include <gio/gio.h>
#include <glib/gstdio.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

#include "WafAppStorageInternal.h"
#include "webapputil/GLibUtil.h"
#include "webapputil/QwaLog.h"

namespace quorin::qwa {

namespace {

const char* const kCreateSig =
    "static bool quorin::qwa::WafAppStorageUtil::createDirectory(std::string&)";
const char* const kGenerateSig =
    "static std::string quorin::qwa::WafAppStorageUtil::generateQuarantineLocation(const "
    "string&, const string&)";
const char* const kDeleteSig =
    "static bool quorin::qwa::WafAppStorageUtil::recursiveDelete(std::string&)";
const char* const kPurgeSig =
    "static bool quorin::qwa::WafAppStorageUtil::purgeStorage(const string&, const string&)";

bool endsWithSlash(const std::string& text) {
    return !text.empty() && text.back() == '/';
}

// Deletes one entry of a folder being emptied; false when it stays.
bool deleteChild(const std::string& uri, const std::string& childPath, dev_t folderDevice) {
    const char* child = childPath.c_str();
    struct stat info {};
    if (lstat(child, &info) != 0) {
        QWA_LOG_D(kDeleteSig, "uri=%s, child=%s, error while getting information on child entry",
                  uri.c_str(), child);
        return false;
    }
    if (info.st_dev != folderDevice) {
        QWA_LOG_D(kDeleteSig,
                  "uri=%s, child=%s, child entry has different device id than container, ignored",
                  uri.c_str(), child);
        return false;
    }
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) {
        QWA_LOG_D(kDeleteSig, "uri=%s, child=%s, child entry is a block device, ignored",
                  uri.c_str(), child);
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        std::string path = childPath;
        std::string childUri = WafAppStorageUtil::pathToURI(path);
        if (WafAppStorageUtil::recursiveDelete(childUri)) return true;
        QWA_LOG_D(kDeleteSig, "uri=%s, child=%s, unable to delete the child sub-directory",
                  uri.c_str(), child);
        return false;
    }
    if (std::remove(child) == 0) return true;
    QWA_LOG_D(kDeleteSig, "uri=%s, child=%s, unable to delete the child entry", uri.c_str(), child);
    return false;
}

}  // namespace

namespace storage {

bool isValidAppId(const std::string& appId) {
    return !appId.empty() && appId.find('/') == std::string::npos && appId != "." && appId != "..";
}

std::string storageLocation(const std::string& root, const std::string& appId,
                            const std::string& folder) {
    return root + folder + "/" + appId;
}

std::string quarantineLocation(const std::string& root, const std::string& folder) {
    return root + folder + "/" + ".delete/";
}

bool initializeStorage(const std::string& root, const std::string& appId,
                       const std::string& folder) {
    if (!isValidAppId(appId)) return false;
    return g_mkdir_with_parents(storageLocation(root, appId, folder).c_str(), 0755) == 0;
}

std::string generateQuarantineLocation(const std::string& root, const std::string& appId,
                                       const std::string& folder) {
    if (!isValidAppId(appId)) return "";
    std::string base = quarantineLocation(root, folder);
    if (!WafAppStorageUtil::createDirectory(base)) return "";
    std::string pattern = base + appId + "_XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
        QWA_LOG_E("WafAppStorageUtil.errGenLoc", "appId=%sUnable to generate a temp directory name",
                  appId.c_str());
        QWA_LOG_D(kGenerateSig, "appId=%s, name=%s", appId.c_str(), pattern.c_str());
        return "";
    }
    return std::string(name.data());
}

bool purgeStorage(const std::string& root, const std::string& appId, const std::string& folder) {
    if (!isValidAppId(appId)) return false;
    std::string location = storageLocation(root, appId, folder);
    if (!g_file_test(location.c_str(), G_FILE_TEST_EXISTS) &&
        !g_file_test(location.c_str(), G_FILE_TEST_IS_SYMLINK))
        return true;
    std::string base = quarantineLocation(root, folder);
    if (!WafAppStorageUtil::createDirectory(base)) {
        QWA_LOG_E("WafAppStorageUtil.quarantineErr", "could not create quarantine base directory");
        QWA_LOG_D(kPurgeSig, "quarantineLocation=%s", base.c_str());
        return false;
    }
    std::string quarantine = generateQuarantineLocation(root, appId, folder);
    if (quarantine.empty()) {
        QWA_LOG_E("WafAppStorageUtil.genQuarantineErr",
                  "appId=%scould not generate a quarantine application location", appId.c_str());
        return false;
    }
    if (std::rename(location.c_str(), quarantine.c_str()) != 0) {
        QWA_LOG_E("WafAppStorageUtil.moveErr", "could not quarantine application directory");
        QWA_LOG_D(kPurgeSig, "appPath=%s,quarantinePath=%s", location.c_str(), quarantine.c_str());
        g_rmdir(quarantine.c_str());
        return false;
    }
    std::string uri = WafAppStorageUtil::pathToURI(quarantine);
    if (WafAppStorageUtil::recursiveDelete(uri)) return true;
    QWA_LOG_E("WafAppStorageUtil.delErr", "could not delete quarantined directory");
    QWA_LOG_D(kPurgeSig, "quarantinePath=%s", quarantine.c_str());
    return false;
}

}  // namespace storage

std::string WafAppStorageUtil::getStorageLocation(const std::string& appId,
                                                  const std::string& folder) {
    return storage::storageLocation(storage::kUserStoreRoot, appId, folder);
}

std::string WafAppStorageUtil::getQuarantineLocation(const std::string& folder) {
    return storage::quarantineLocation(storage::kUserStoreRoot, folder);
}

bool WafAppStorageUtil::initializeStorage(const std::string& appId, const std::string& folder) {
    return storage::initializeStorage(storage::kUserStoreRoot, appId, folder);
}

std::string WafAppStorageUtil::generateQuarantineLocation(const std::string& appId,
                                                          const std::string& folder) {
    return storage::generateQuarantineLocation(storage::kUserStoreRoot, appId, folder);
}

bool WafAppStorageUtil::purgeStorage(const std::string& appId, const std::string& folder) {
    return storage::purgeStorage(storage::kUserStoreRoot, appId, folder);
}

bool WafAppStorageUtil::createDirectory(std::string& path) {
    std::unique_ptr<GFile, util::GObjectDeleter> file(g_file_new_for_path(path.c_str()));
    if (g_file_query_exists(file.get(), nullptr)) return true;
    GError* raw = nullptr;
    if (g_file_make_directory_with_parents(file.get(), nullptr, &raw)) return true;
    std::unique_ptr<GError, util::GErrorDeleter> error(raw);
    const char* message = error ? error->message : "unknown";
    QWA_LOG_I("WafAppStorageUtil.createErr", "err=%serror while trying to create directory",
              message);
    QWA_LOG_D(kCreateSig, "path=%s, err=%s", path.c_str(), message);
    return false;
}

bool WafAppStorageUtil::recursiveDelete(std::string& uri) {
    std::unique_ptr<GFile, util::GObjectDeleter> file(g_file_new_for_uri(uri.c_str()));
    std::unique_ptr<char, decltype(&g_free)> path(g_file_get_path(file.get()), &g_free);
    struct stat info {};
    if (!path || stat(path.get(), &info) != 0) {
        QWA_LOG_I("WafAppStorageUtil.recDelStatFail",
                  "unable to stat the path while trying to recursively delete the content");
        QWA_LOG_D(kDeleteSig, "uri=%s", uri.c_str());
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        QWA_LOG_I("WafAppStorageUtil.recDelDir",
                  "trying to recursively delete something that's not a directory");
        QWA_LOG_D(kDeleteSig, "uri=%s, The URI is not a directory, thus could not be deleted",
                  uri.c_str());
        return false;
    }
    GError* raw = nullptr;
    GDir* dir = g_dir_open(path.get(), 0, &raw);
    if (dir == nullptr) {
        std::unique_ptr<GError, util::GErrorDeleter> error(raw);
        const char* message = error ? error->message : "unknown";
        QWA_LOG_I("WafAppStorageUtil.readDirFail",
                  "error=%serror while opening the directory for entry traversal", message);
        QWA_LOG_D(kDeleteSig,
                  "uri=%s, error=%s, Error while opening the directory for entry traversal",
                  uri.c_str(), message);
        return false;
    }
    std::vector<std::string> children;
    for (const char* name; (name = g_dir_read_name(dir)) != nullptr;)
        children.push_back(std::string(path.get()) + "/" + name);
    g_dir_close(dir);
    for (const std::string& child : children) deleteChild(uri, child, info.st_dev);
    if (std::remove(path.get()) != 0) {
        QWA_LOG_I("WafAppStorageUtil.dirDelFail", "Unable to delete the directory");
        QWA_LOG_D(kDeleteSig, "uri=%s, unable to delete the directory", uri.c_str());
        return false;
    }
    return true;
}

std::string WafAppStorageUtil::uriToPath(std::string& uri) {
    std::unique_ptr<GFile, util::GObjectDeleter> file(g_file_new_for_uri(uri.c_str()));
    std::unique_ptr<char, decltype(&g_free)> path(g_file_get_path(file.get()), &g_free);
    if (!path) throw std::invalid_argument("uri does not name a local file: " + uri);
    std::string result = path.get();
    if (endsWithSlash(uri) && !endsWithSlash(result)) result += '/';
    return result;
}

std::string WafAppStorageUtil::pathToURI(std::string& path) {
    std::unique_ptr<GFile, util::GObjectDeleter> file(g_file_new_for_path(path.c_str()));
    std::unique_ptr<char, decltype(&g_free)> uri(g_file_get_uri(file.get()), &g_free);
    std::string result = uri ? uri.get() : "";
    if (endsWithSlash(path) && !endsWithSlash(result)) result += '/';
    return result;
}

}  // namespace quorin::qwa
