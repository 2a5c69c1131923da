// A bounded cache of open files, named by string ids, shared by the streams that read them.
#pragma once

#include <memory>

#include "qzds/StringTable.h"
#include "qzio/FileWrapper.h"
#include "qzio/LRUCache.h"

namespace qzio {

struct StringIDHash {
    std::size_t operator()(qzstl::StringID id) const { return id; }
};

struct StringIDEquals {
    bool operator()(qzstl::StringID a, qzstl::StringID b) const { return a == b; }
};

using FileCache =
    qzstl::LRUCache<qzstl::StringID, std::shared_ptr<MultiAccessFile>, StringIDHash, StringIDEquals>;

class IFileHandleManager {
public:
    virtual ~IFileHandleManager() = default;
    // 0 with out set to the open file, 1 when it cannot be opened (out unchanged).
    virtual int getFileHandle(qzstl::StringID path, std::shared_ptr<MultiAccessFile>& out) = 0;

    // A new manager keeping at most capacity files open (0: none); the caller owns it.
    // strings turns ids into paths and must outlive the manager.
    static IFileHandleManager* createFileHandleManager(unsigned int capacity,
                                                       qzds::IStringTable const* strings);
};

class FileHandleManager : public IFileHandleManager {
public:
    FileHandleManager(unsigned int capacity, qzds::IStringTable const* strings);

    int getFileHandle(qzstl::StringID path, std::shared_ptr<MultiAccessFile>& out) override;

    FileCache const& cache() const { return *cache_; }

private:
    std::shared_ptr<FileCache> cache_;
    qzds::IStringTable const* strings_;
};

}  // namespace qzio
