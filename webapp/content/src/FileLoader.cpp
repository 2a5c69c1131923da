// Reading an application's files from its folder.
#include "webappcontent/FileLoader.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace quorin::qwa {

namespace {

std::string realPathOf(const char* path) {
    char* real = realpath(path, nullptr);
    std::string text = real != nullptr ? real : "";
    std::free(real);
    return text;
}

// The real location, after symbolic links, of file lies strictly below root's.
bool staysInside(GFile& root, GFile& file) {
    std::unique_ptr<char, decltype(&g_free)> rootPath(g_file_get_path(&root), &g_free);
    std::unique_ptr<char, decltype(&g_free)> filePath(g_file_get_path(&file), &g_free);
    if (!rootPath || !filePath) return false;
    std::string realRoot = realPathOf(rootPath.get());
    std::string realFile = realPathOf(filePath.get());
    if (realRoot.empty() || realFile.empty()) return false;
    if (realRoot != "/") realRoot += '/';
    return realFile.size() > realRoot.size() && realFile.compare(0, realRoot.size(), realRoot) == 0;
}

}  // namespace

std::shared_ptr<GFile> getFile(GFile& root, const char* path) {
    if (path == nullptr) throw std::invalid_argument("path argument was NULL for getFile method.");
    std::shared_ptr<GFile> file(g_file_resolve_relative_path(&root, path), util::GObjectDeleter());
    if (!file || !g_file_has_prefix(file.get(), &root) ||
        !g_file_query_exists(file.get(), nullptr) || !staysInside(root, *file))
        return nullptr;
    return file;
}

FileLoader::FileLoader(const char* path)
    : root(g_file_new_for_path(path), util::GObjectDeleter()) {}

GInputStream* FileLoader::get(const char* path) {
    std::shared_ptr<GFile> file = getFile(*root, path);
    if (!file) return nullptr;
    GError* raw = nullptr;
    GFileInputStream* stream = g_file_read(file.get(), nullptr, &raw);
    std::unique_ptr<GError, util::GErrorDeleter> error(raw);
    if (stream != nullptr) return G_INPUT_STREAM(stream);
    if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_NOT_FOUND)) return nullptr;
    throw std::runtime_error(error ? util::GErrorToString(*error) : std::string("g_file_read"));
}

std::shared_ptr<ContentInfo> FileLoader::getInfo(const char* path) const {
    std::shared_ptr<GFile> file = getFile(*root, path);
    if (!file) return nullptr;
    return std::make_shared<GFileContentInfo>(*file);
}

bool FileLoader::exists(const char* path) const {
    return getFile(*root, path) != nullptr;
}

GFileContentInfo::GFileContentInfo(GFile& file) {
    util::AutoThrowGError<std::runtime_error> error;
    GFileInfo* raw = g_file_query_info(&file, G_FILE_ATTRIBUTE_TIME_MODIFIED,
                                       G_FILE_QUERY_INFO_NONE, nullptr, error.out());
    std::unique_ptr<GFileInfo, util::GObjectDeleter> info(raw);
    error.check();
    lastModified =
        static_cast<int32_t>(g_file_info_get_attribute_uint64(raw, G_FILE_ATTRIBUTE_TIME_MODIFIED));
}

}  // namespace quorin::qwa
