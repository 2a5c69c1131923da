// The age index of the state tree and the visitors that fill it.
#include <sstream>

#include "webappstate/StateStorage.h"
#include "webapputil/QwaLog.h"

namespace quorin::qwa::contextState {

namespace {

const char* const kSubFolderError =
    "Found a sub-folder in a QWA application state directory.We cannot safely enumerate this "
    "since we don't know where it goes we therefore may be using more bytes on the filesystemthen "
    "we are allowed to.";

}  // namespace

TirroExecutionContextStateFileIndex::TirroExecutionContextStateFileIndex(
    GFile& rootFolder, GCancellable* cancellable) {
    indexStateStorageAt(rootFolder, cancellable);
}

void TirroExecutionContextStateFileIndex::indexStateStorageAt(GFile& rootFolder,
                                                              GCancellable* cancellable) {
    clear();
    util::forEachGFileChild(rootFolder, IndexRootStateFolder(this), cancellable, "standard::*",
                            G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS);
}

void TirroExecutionContextStateFileIndex::addToIndex(GFile& folder, GFileInfo& info) {
    if (g_file_info_get_name(&info) == nullptr)
        throw std::runtime_error(
            "g_file_info_get_name returned NULL for a fileInfo structure provided to this "
            "method.");
    int64_t size = g_file_info_get_size(&info);
    indexedBytes_ += static_cast<uint64_t>(size);
    long seconds =
        static_cast<long>(g_file_info_get_attribute_uint64(&info, G_FILE_ATTRIBUTE_TIME_MODIFIED));
    long micros = static_cast<long>(
        g_file_info_get_attribute_uint32(&info, G_FILE_ATTRIBUTE_TIME_MODIFIED_USEC));
    if (seconds < 1)
        QWA_LOG_W("TirroExecutionContextStateFileIndex::addToIndex",
                  "g_file_info_get_modification_time returned 0. We are not getting modified time "
                  "for this fs. File rotation will be random. modifiedTimeSec=%ld,"
                  "modifiedTimeUSec=%ld",
                  seconds, micros);
    entries_.emplace(seconds, std::make_pair(util::childInfoToFile(folder, info), size));
}

std::shared_ptr<GFile> TirroExecutionContextStateFileIndex::popOldestFile() {
    if (entries_.empty()) return nullptr;
    auto oldest = entries_.begin();
    std::shared_ptr<GFile> file = oldest->second.first;
    indexedBytes_ -= static_cast<uint64_t>(oldest->second.second);
    entries_.erase(oldest);
    return file;
}

void TirroExecutionContextStateFileIndex::clear() {
    entries_.clear();
    indexedBytes_ = 0;
}

std::string TirroExecutionContextStateFileIndex::toString() const {
    std::ostringstream out;
    out << "{type:\"FolderIndex\", filesCount:" << entries_.size()
        << ", sizeBytes:" << indexedBytes_ << ", index: {\n";
    for (const auto& [seconds, entry] : entries_) {
        char* uri = g_file_get_uri(entry.first.get());
        out << "    /* modifiedTime */ " << seconds << ": { fileUri:\"" << (uri ? uri : "")
            << "\", fileSize:" << entry.second << "},\n";
        g_free(uri);
    }
    out << "}}";
    return out.str();
}

void IndexRootStateFolder::operator()(GFile&, GFile& child, GFileInfo& info,
                                      GCancellable* cancellable) {
    if (g_file_info_get_file_type(&info) == G_FILE_TYPE_DIRECTORY) {
        util::forEachGFileChild(child, IndexAppStateFolder(index_), cancellable,
                                "standard::*,time::modified", G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS);
        return;
    }
    index_->incrementIndexedSizeBytes(static_cast<unsigned int>(g_file_info_get_size(&info)));
    QWA_LOG_W("TirroExecutionContextStateProvider.IndexChild",
              "Found non-folder in QWA's application state directory.");
}

IndexAppStateFolder::~IndexAppStateFolder() {
    g_free(folderUri_);
}

void IndexAppStateFolder::operator()(GFile& folder, GFile&, GFileInfo& info, GCancellable*) {
    if (g_file_info_get_file_type(&info) != G_FILE_TYPE_DIRECTORY) {
        index_->addToIndex(folder, info);
        return;
    }
    if (folderUri_ == nullptr) folderUri_ = g_file_get_uri(&folder);
    QWA_LOG_E("TirroExecutionContextStateProvider.IndexAppFolder", "%s", kSubFolderError);
    QWA_LOG_D("TirroExecutionContextStateProvider.IndexAppFolder",
              "appStateFolderUri=%s,illegalSubfolderName=%s", folderUri_,
              g_file_info_get_name(&info));
    throw std::runtime_error(kSubFolderError);
}

}  // namespace quorin::qwa::contextState
