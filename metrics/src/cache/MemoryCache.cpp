// The memory cache: a queue of records with a running size, handed out in size-bounded batches.
#include "DozoRodedirCache.h"

namespace pruvet::dozorodedir {

MemoryCache::MemoryCache(uint32_t maximumSize) : maximumSize_(maximumSize) {}

MemoryCache::~MemoryCache() = default;

void MemoryCache::putRecord(std::shared_ptr<Record> record) {
    if (!record) return;
    std::lock_guard lock(mutex_);
    currentSize_ = static_cast<int32_t>(static_cast<uint32_t>(currentSize_) +
                                        static_cast<uint32_t>(record->getEncodedSize()));
    records_.push_back(std::move(record));
}

// A batch may pass the limit by its last record; a first record larger than the limit goes
// out alone.
std::shared_ptr<std::vector<Record>> MemoryCache::getRecords(uint32_t maximumBytes) {
    std::lock_guard lock(mutex_);
    auto batch = std::make_shared<std::vector<Record>>();
    uint32_t total = 0;
    while (total < maximumBytes && !records_.empty()) {
        const Record& front = *records_.front();
        total += static_cast<uint32_t>(front.getEncodedSize());
        if (auto app = front.getAppSession()) total += static_cast<uint32_t>(app->getEncodedSize());
        if (auto reading = front.getReadingSession())
            total += static_cast<uint32_t>(reading->getEncodedSize());
        batch->push_back(front);
        currentSize_ = static_cast<int32_t>(static_cast<uint32_t>(currentSize_) -
                                            static_cast<uint32_t>(front.getEncodedSize()));
        records_.pop_front();
    }
    return batch;
}

void MemoryCache::removeRecords(std::shared_ptr<std::vector<Record>>) {
    std::lock_guard lock(mutex_);  // the batch left the queue when it was handed out
}

int64_t MemoryCache::putAppSession(std::shared_ptr<AppSession>) {
    return 1;
}

void MemoryCache::replaceAppSession(std::shared_ptr<AppSession>) {}

int64_t MemoryCache::putReadingSession(std::shared_ptr<ReadingSession>) {
    return 1;
}

void MemoryCache::replaceReadingSession(std::shared_ptr<ReadingSession>) {}

int32_t MemoryCache::getSize() {
    std::lock_guard lock(mutex_);
    return currentSize_;
}

void MemoryCache::clear() {
    std::lock_guard lock(mutex_);
    records_.clear();
    currentSize_ = 0;
}

void MemoryCache::prune(uint32_t bytes) {
    std::lock_guard lock(mutex_);
    uint32_t freed = 0;
    while (freed < bytes && !records_.empty()) {
        auto size = static_cast<uint32_t>(records_.front()->getEncodedSize());
        freed += size;
        currentSize_ = static_cast<int32_t>(static_cast<uint32_t>(currentSize_) - size);
        records_.pop_front();
    }
}

}  // namespace pruvet::dozorodedir
