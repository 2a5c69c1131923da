#include "storage/ContainerSource.h"

#include <limits>

#include "qzio/FileUtils.h"
#include "qzio/FileWrapper.h"
#include "qzio/InputStreams.h"

namespace qzsdk {

namespace {
constexpr int kFailed = 1;
constexpr int kCannotOpen = 12;
}  // namespace

int ContainerSource::openContainer(char const* path, unsigned short& index) {
    if (path == nullptr || *path == '\0') return kCannotOpen;
    FILE* raw = qzio::FilenameUtils::openFile(path, "rb");
    if (raw == nullptr) return kCannotOpen;
    auto file = std::make_shared<qzio::MultiAccessFile>(raw);
    std::uint64_t length = file->getLength();
    std::lock_guard<std::mutex> lock(mutex_);
    if (files_.size() > std::numeric_limits<unsigned short>::max()) return kFailed;
    index = static_cast<unsigned short>(files_.size());
    files_.push_back(OpenFile{std::move(file), length});
    return 0;
}

bool ContainerSource::lookup(unsigned short index, OpenFile& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (index >= files_.size() || !files_[index].file) return false;
    out = files_[index];
    return true;
}

int ContainerSource::readRange(std::shared_ptr<qzio::__ISimpleIStream>& stream,
                               unsigned short index, std::uint64_t offset, std::uint64_t length) {
    OpenFile open;
    if (!lookup(index, open)) return kFailed;
    if (offset > open.length || length > open.length - offset) return kRangeOutsideFile;
    stream = std::make_shared<qzio::__SimpleIStream_Chunk>(open.file, offset, length);
    return 0;
}

std::uint64_t ContainerSource::containerLength(unsigned short index) {
    OpenFile open;
    return lookup(index, open) ? open.length : 0;
}

void ContainerSource::closeContainer(unsigned short index) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (index < files_.size()) files_[index].file.reset();
}

}  // namespace qzsdk
