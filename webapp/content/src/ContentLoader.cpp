// The decorator base, path canonicalisation and the two chain factories.
#include "webappcontent/ContentLoader.h"

#include <cstring>
#include <stdexcept>

#include "webappcontent/FileLoader.h"
#include "webappcontent/LocalizedLoader.h"
#include "webappcontent/ZipLoader.h"

namespace quorin::qwa {

ContentLoaderDecorator::ContentLoaderDecorator(std::shared_ptr<ContentLoader> source)
    : source(std::move(source)) {
    if (!this->source) throw std::invalid_argument("sourceLoader");
}

const char* PathCanonicalizationLoader::normalizePath(const char* path) const {
    if (path == nullptr) throw std::invalid_argument("path");
    while (*path == '/') ++path;
    return *path == '\0' ? nullptr : path;
}

GInputStream* PathCanonicalizationLoader::get(const char* path) {
    const char* normal = normalizePath(path);
    return normal == nullptr ? nullptr : source->get(normal);
}

std::shared_ptr<ContentInfo> PathCanonicalizationLoader::getInfo(const char* path) const {
    const char* normal = normalizePath(path);
    return normal == nullptr ? nullptr : source->getInfo(normal);
}

bool PathCanonicalizationLoader::exists(const char* path) const {
    const char* normal = normalizePath(path);
    return normal != nullptr && source->exists(normal);
}

bool isValidPathArgument(const char* path, char first) {
    return path != nullptr && path[0] != '\0' && path[0] != first;
}

namespace content {

namespace {

std::string localPathOf(const char* uri) {
    gchar* name = uri == nullptr ? nullptr : g_filename_from_uri(uri, nullptr, nullptr);
    if (name == nullptr)
        throw std::runtime_error("Content uri did not resolve to a valid local path.");
    std::string path(name);
    g_free(name);
    return path;
}

[[noreturn]] void unsupported() {
    throw std::runtime_error("Unsupported content path for application content, aborting.");
}

}  // namespace

std::shared_ptr<ContentLoader> QuorinContentLoaderFactory::create(const char* uri) const {
    std::string path = localPathOf(uri);
    if (!isUnpacked(path.c_str())) unsupported();
    auto files = std::make_shared<FileLoader>(path.c_str());
    auto localized = std::make_shared<LocalizedLoader>(files);
    return std::make_shared<PathCanonicalizationLoader>(localized);
}

bool QuorinContentLoaderFactory::isUnpacked(const char* path) const {
    return path != nullptr && g_file_test(path, G_FILE_TEST_IS_DIR);
}

std::shared_ptr<ContentLoader> FeatureWidgetContentLoaderFactory::create(const char* uri) const {
    std::string path = localPathOf(uri);
    if (!isWidget(path.c_str())) unsupported();
    auto archive = std::make_shared<ZipLoader>(path.c_str());
    return std::make_shared<PathCanonicalizationLoader>(archive);
}

bool FeatureWidgetContentLoaderFactory::isWidget(const char* path) const {
    if (path == nullptr || !g_file_test(path, G_FILE_TEST_IS_REGULAR)) return false;
    const char* dot = std::strrchr(path, '.');
    return dot != nullptr && std::strcmp(dot, ".pvx") == 0;
}

}  // namespace content
}  // namespace quorin::qwa
