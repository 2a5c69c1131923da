// The shared state tree: locating and opening state files, the age index of every state file,
// and the writer that stores a document while it deletes the oldest files to stay in quota.
#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "webappstate/ExecutionContextState.h"
#include "webapputil/GLibUtil.h"

namespace quorin::qwa::contextState {

// The tree's root, which must be this user's; with `create` it is made (with its parents) when
// missing. A root that is a link of this user's to a folder of this user's is that folder, for a
// save and a load alike; another user's link, a link to another user's folder or to no folder
// raises, with nothing made.
std::shared_ptr<GFile> getRootFolder(const char* rootFolderUri, GCancellable* cancellable,
                                     bool create);
std::shared_ptr<GFile> getStateFile(const char* appId, const char* stateId, GFile& rootFolder);
std::shared_ptr<GInputStream> openStateFileForRead(GFile& file, GCancellable* cancellable);
std::shared_ptr<GOutputStream> openStateFileForWrite(GFile& file, GCancellable* cancellable,
                                                     bool replace);

class TirroExecutionContextStateFileIndex {
  public:
    TirroExecutionContextStateFileIndex() = default;
    TirroExecutionContextStateFileIndex(GFile& rootFolder, GCancellable* cancellable);

    void indexStateStorageAt(GFile& rootFolder, GCancellable* cancellable);
    void addToIndex(GFile& folder, GFileInfo& info);
    std::shared_ptr<GFile> popOldestFile();
    void clear();
    size_t size() const { return entries_.size(); }
    uint64_t getIndexedSizeBytes() const { return indexedBytes_; }
    void incrementIndexedSizeBytes(unsigned int bytes) { indexedBytes_ += bytes; }
    std::string toString() const;

  private:
    uint64_t indexedBytes_ = 0;
    std::multimap<long, std::pair<std::shared_ptr<GFile>, int64_t>> entries_;
};

class IndexStateFolder {
  public:
    explicit IndexStateFolder(TirroExecutionContextStateFileIndex* index) : index_(index) {}
    virtual ~IndexStateFolder() = default;
    virtual void operator()(GFile& folder, GFile& child, GFileInfo& info,
                            GCancellable* cancellable) = 0;

  protected:
    TirroExecutionContextStateFileIndex* index_;
};

class IndexRootStateFolder : public IndexStateFolder {
  public:
    using IndexStateFolder::IndexStateFolder;
    void operator()(GFile& folder, GFile& child, GFileInfo& info,
                    GCancellable* cancellable) override;
};

class IndexAppStateFolder : public IndexStateFolder {
  public:
    using IndexStateFolder::IndexStateFolder;
    IndexAppStateFolder(const IndexAppStateFolder& other) : IndexStateFolder(other.index_) {}
    ~IndexAppStateFolder() override;
    void operator()(GFile& folder, GFile& child, GFileInfo& info,
                    GCancellable* cancellable) override;

  private:
    char* folderUri_ = nullptr;
};

class TirroExecutionContextStateWriter {
  public:
    TirroExecutionContextStateWriter(std::shared_ptr<GFile> targetFile,
                                     std::shared_ptr<GFile> rootFolder, unsigned int quotaBytes);

    // Saves of one tree take turns, across processes and threads, on a lock of the tree's root
    // folder, so each indexes the tree as the save before left it. Where the folder cannot be
    // locked, the saves of this process take turns and the save goes on, with a warning.
    bool writeAll(std::shared_ptr<ExecutionContextState> state, GCancellable* cancellable);
    bool tryWriteAll(std::shared_ptr<GInputStream> document,
                     TirroExecutionContextStateFileIndex& index, GCancellable* cancellable);
    gssize readIntoReadBuffer(GInputStream& in, GCancellable* cancellable);
    gssize writeFromReadBuffer(GOutputStream& out, int count, GCancellable* cancellable);

  private:
    unsigned int remaining(const TirroExecutionContextStateFileIndex& index) const;

    std::shared_ptr<GFile> targetFile_;
    std::shared_ptr<GFile> rootFolder_;
    unsigned int quotaBytes_;
    char readBuffer_[1024];
};

}  // namespace quorin::qwa::contextState

namespace quorin::qwa::util {

// Calls the visitor for every child of the folder; a cancelled cancellable stops the walk with
// InterruptedException.
template <typename Visitor>
void forEachGFileChild(GFile& folder, Visitor visitor, GCancellable* cancellable,
                       const char* attributes, GFileQueryInfoFlags flags) {
    GError* error = nullptr;
    GFileEnumerator* raw =
        g_file_enumerate_children(&folder, attributes, flags, cancellable, &error);
    std::unique_ptr<GError, GErrorDeleter> openError(error);
    throwIfGIOInterrupted(error);
    throwIfGtkError(error);
    std::unique_ptr<GFileEnumerator, GObjectDeleter> enumerator(raw);
    for (;;) {
        error = nullptr;
        GFileInfo* rawInfo = g_file_enumerator_next_file(raw, cancellable, &error);
        std::unique_ptr<GError, GErrorDeleter> nextError(error);
        throwIfGIOInterrupted(error);
        throwIfGtkError(error);
        if (rawInfo == nullptr) break;
        std::unique_ptr<GFileInfo, GObjectDeleter> info(rawInfo);
        std::shared_ptr<GFile> child = childInfoToFile(folder, *rawInfo);
        visitor(folder, *child, *rawInfo, cancellable);
        if (cancellable != nullptr && g_cancellable_is_cancelled(cancellable))
            throw InterruptedException("operation was cancelled");
    }
}

}  // namespace quorin::qwa::util
