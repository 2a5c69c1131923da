// A bounded cache of open files, named by string ids, shared by the streams that read them.
#include "qzio/FileHandleManager.h"

#include "qzio/FileUtils.h"

namespace qzio {

IFileHandleManager* IFileHandleManager::createFileHandleManager(unsigned int capacity,
                                                                qzds::IStringTable const* strings) {
    return new FileHandleManager(capacity, strings);
}

FileHandleManager::FileHandleManager(unsigned int capacity, qzds::IStringTable const* strings)
    : cache_(std::make_shared<FileCache>(capacity)), strings_(strings) {}

int FileHandleManager::getFileHandle(qzstl::StringID path, std::shared_ptr<MultiAccessFile>& out) {
    std::shared_ptr<MultiAccessFile> file;
    if (cache_->get(path, file) && file != nullptr) {
        out = std::move(file);
        return 0;
    }
    if (strings_ == nullptr) return 1;
    qzds::ImmutableString name = strings_->stringFromIndex(path);
    char const* text = name.cstring();
    if (text == nullptr || *text == '\0') return 1;
    // Opened outside the cache's lock: two threads may both open an uncached file; the
    // later entry replaces the earlier and each keeps its own open file.
    FILE* opened = SimpleInternalFilenameUtils::openFile(text, "rb");
    if (opened == nullptr) return 1;
    file = std::make_shared<MultiAccessFile>(opened);
    cache_->put(path, file);
    out = std::move(file);
    return 0;
}

}  // namespace qzio
