// A page cache in front of a PDF data source: pages by number in a hash index and in a
// recency list, most recently used first.
#include <algorithm>
#include <boost/multi_index/hashed_index.hpp>
#include <boost/multi_index/member.hpp>
#include <boost/multi_index/sequenced_index.hpp>
#include <boost/multi_index_container.hpp>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "PdfDataSource.h"

namespace PruvetPDF {

// The cached pages. The cache, which the header declares, holds them, so they have a named
// namespace rather than the file's anonymous one.
namespace bufferedcache {

struct CachedPage {
    uint32_t number;
    boost::shared_ptr<unsigned char[]> bytes;
};

namespace bmi = boost::multi_index;
using PageCacheIndex = bmi::multi_index_container<
    CachedPage,
    bmi::indexed_by<bmi::sequenced<>,
                    bmi::hashed_unique<bmi::member<CachedPage, uint32_t, &CachedPage::number>>>>;

}  // namespace bufferedcache

using bufferedcache::CachedPage;
using bufferedcache::PageCacheIndex;

namespace {

// The requested bytes [offset, offset + length) as 64-bit values.
struct ReadRequest {
    int64_t offset;
    int64_t length;
    unsigned char* buffer;
};

}  // namespace

struct BufferedDataSource::Cache {
    boost::shared_ptr<IDataSource> source;
    uint32_t pageSize;
    uint32_t maxPages;
    PageCacheIndex pages;

    // Copies the part of page `number` that lies inside the request (null bytes: zeros).
    void copyToRequest(uint64_t number, const unsigned char* bytes, const ReadRequest& request) {
        int64_t start = static_cast<int64_t>(number) * pageSize;
        int64_t from = std::max(start, request.offset);
        int64_t to = std::min(request.offset + request.length, start + pageSize);
        if (to <= from) return;
        unsigned char* target = request.buffer + (from - request.offset);
        if (bytes) {
            std::memcpy(target, bytes + (from - start), static_cast<size_t>(to - from));
        } else {
            std::memset(target, 0, static_cast<size_t>(to - from));
        }
    }

    // A page buffer: a new one while the cache has room, else the least recently used one's.
    boost::shared_ptr<unsigned char[]> takePageBuffer() {
        if (pages.size() < maxPages)
            return boost::shared_ptr<unsigned char[]>(new unsigned char[pageSize]());
        boost::shared_ptr<unsigned char[]> reused = pages.back().bytes;
        pages.pop_back();
        return reused;
    }

    // Fetches pages [first, end) with one source read; pages past the source's end are not
    // fetched and read as zeros. False when the source delivers nothing.
    bool fetch(uint64_t first, uint64_t end, const ReadRequest& request) {
        int64_t size = std::max(source->getSize(), 0);
        uint64_t available = (static_cast<uint64_t>(size) + pageSize - 1) / pageSize;
        if (first >= available) return false;
        uint64_t last = std::min(end, available);
        int64_t runStart = static_cast<int64_t>(first) * pageSize;
        int64_t runBytes = std::min(static_cast<int64_t>(last) * pageSize, size) - runStart;
        std::vector<unsigned char> fetched(static_cast<size_t>(last - first) * pageSize);
        int got =
            source->read(static_cast<int>(runStart), fetched.data(), static_cast<int>(runBytes));
        if (got <= 0) return false;
        for (uint64_t q = first; q < last; ++q) {
            boost::shared_ptr<unsigned char[]> bytes = takePageBuffer();
            std::memcpy(bytes.get(), fetched.data() + (q - first) * pageSize, pageSize);
            copyToRequest(q, bytes.get(), request);
            pages.push_front(CachedPage{static_cast<uint32_t>(q), bytes});
        }
        for (uint64_t q = last; q < end; ++q) copyToRequest(q, nullptr, request);
        return true;
    }
};

BufferedDataSource::BufferedDataSource(boost::shared_ptr<IDataSource> source, unsigned pageSize,
                                       unsigned maxNumPages) {
    if (pageSize == 0) {
        throw std::invalid_argument("page_size must be >= 1: " + std::to_string(pageSize));
    }
    if (maxNumPages == 0) {
        throw std::invalid_argument("max_num_pages must be >= 1: " + std::to_string(maxNumPages));
    }
    cache_.reset(new Cache{std::move(source), pageSize, maxNumPages, {}});
}

BufferedDataSource::~BufferedDataSource() = default;

int BufferedDataSource::getSize() {
    return cache_->source->getSize();
}

int BufferedDataSource::read(int offset, unsigned char* buffer, int length) {
    if (offset < 0) throw std::invalid_argument("offset cannot be < 0: " + std::to_string(offset));
    if (length < 0) throw std::invalid_argument("bufsize must be >= 0: " + std::to_string(length));
    if (length == 0) return 0;
    Cache& cache = *cache_;
    ReadRequest request{offset, length, buffer};
    uint64_t first = static_cast<uint64_t>(offset) / cache.pageSize;
    uint64_t end =
        (static_cast<uint64_t>(offset) + static_cast<uint64_t>(length) + cache.pageSize - 1) /
        cache.pageSize;
    auto& byNumber = cache.pages.get<1>();
    bool pending = false;
    uint64_t runStart = 0;
    for (uint64_t p = first; p < end; ++p) {
        auto found = byNumber.find(static_cast<uint32_t>(p));
        if (found == byNumber.end()) {
            if (!pending) runStart = p;
            pending = true;
            continue;
        }
        cache.copyToRequest(p, found->bytes.get(), request);
        cache.pages.relocate(cache.pages.begin(), cache.pages.project<0>(found));
        if (pending && !cache.fetch(runStart, p, request)) return 0;
        pending = false;
    }
    if (pending && !cache.fetch(runStart, end, request)) return 0;
    return length;
}

}  // namespace PruvetPDF
