// Keys and coordinate systems of the zoom renderer, and its two caches: fits by page and
// display, and rendered chunks under a byte limit, both dropping the least recently used first.
#include <tuple>

#include "bridge_internal.h"
#include "pdfbridge_zoom.h"

namespace {

// The least recently stamped entry: the first in key order among equal stamps.
template <typename Map>
typename Map::iterator leastRecent(Map& map) {
    // An empty map yields end(), which must not be dereferenced, so both drop methods return early
    // when their map is empty. The scan visits each entry once.
    auto found = map.begin();
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (it->second->msStamp < found->second->msStamp) found = it;
    }
    return found;
}

}  // namespace

// Display size and document come before the page number, so the pages of one document at one
// display size sit next to each other in the map.
bool KeyLoadFit::operator<(const KeyLoadFit& o) const {
    return std::tie(wDisplay, hDisplay, pdfReference, pageNumber) <
           std::tie(o.wDisplay, o.hDisplay, o.pdfReference, o.pageNumber);
}

// Must stay in step with operator<: a field added to one and not the other would make keys equal
// here yet distinct in the map, or the reverse.
bool KeyLoadFit::operator==(const KeyLoadFit& o) const {
    return equalButForPageNumber(o) && pageNumber == o.pageNumber;
}

bool KeyLoadFit::equalButForPageNumber(const KeyLoadFit& o) const {
    return wDisplay == o.wDisplay && hDisplay == o.hDisplay && pdfReference == o.pdfReference;
}

// From fitRatio on the parameters are all float, and xcFit and ycFit come before xCentering and
// yCentering here but after them in the initialiser list. Swapped arguments compile without
// complaint, so match calls by position.
CoordSysFit::CoordSysFit(const PAGE_MARGIN& margin, float fitRatio, float w72dpi, float h72dpi,
                         float wFit, float hFit, float lFit, float tFit, float xcFit, float ycFit,
                         float xCentering, float yCentering, float scaleReal_X, float scaleReal_Y,
                         float hTotalLS)
    : margin(margin),
      fitRatio(fitRatio),
      w72dpi(w72dpi),
      h72dpi(h72dpi),
      wFit(wFit),
      hFit(hFit),
      lFit(lFit),
      tFit(tFit),
      xCentering(xCentering),
      yCentering(yCentering),
      xcFit(xcFit),
      ycFit(ycFit),
      scaleReal_X(scaleReal_X),
      scaleReal_Y(scaleReal_Y),
      hTotalLS(hTotalLS) {}

CoordSysScaled::CoordSysScaled(int wFitScaled, int hFitScaled, float scaleReal_X, float scaleReal_Y,
                               float lFitScaled, float tFitScaled, float xcFitScaled,
                               float ycFitScaled, float xPrePan, float yPrePan)
    : wFitScaled(wFitScaled),
      hFitScaled(hFitScaled),
      scaleReal_X(scaleReal_X),
      scaleReal_Y(scaleReal_Y),
      lFitScaled(lFitScaled),
      tFitScaled(tFitScaled),
      xcFitScaled(xcFitScaled),
      ycFitScaled(ycFitScaled),
      xPrePan(xPrePan),
      yPrePan(yPrePan) {}

// The entry owns its coordinate system and its page handle, so deleting it invalidates pointers a
// caller still holds to either.
CacheElemLoadFit::~CacheElemLoadFit() {
    delete csf;
    if (page != nullptr) FPDFEMB_ClosePage(page);
}

// The map takes ownership of entry. emplace leaves an existing value alone, so under a duplicate
// key the old entry is deleted and replaced; entry must be a different object from the one stored.
void CacheManagerLoadFit::addLoadFit(KeyLoadFit key, CacheElemLoadFit* entry) {
    auto [it, added] = cacheMapLoadFit.emplace(key, entry);
    if (!added) {
        delete it->second;
        it->second = entry;
    }
}

void CacheManagerLoadFit::removeLoadFit(KeyLoadFit key) {
    auto it = cacheMapLoadFit.find(key);
    if (it == cacheMapLoadFit.end()) return;
    delete it->second;
    cacheMapLoadFit.erase(it);
}

// Ownership stays with the map, and a lookup does not change msStamp, so finding an entry does not
// by itself make it recently used.
CacheElemLoadFit* CacheManagerLoadFit::getLoadFit(KeyLoadFit key) {
    auto it = cacheMapLoadFit.find(key);
    return it != cacheMapLoadFit.end() ? it->second : nullptr;
}

void CacheManagerLoadFit::emptyCacheLoadFit() {
    for (auto& [key, entry] : cacheMapLoadFit) delete entry;
    cacheMapLoadFit.clear();
}

// Makes room for need more fits by dropping until at most kMaxFits - need remain. The subtraction
// is unsigned and wraps when need exceeds kMaxFits; the second test then keeps the loop from
// running.
void CacheManagerLoadFit::dropLRULoopLoadFit(int need) {
    while (cacheMapLoadFit.size() > static_cast<unsigned>(kMaxFits - static_cast<unsigned>(need)) &&
           static_cast<unsigned>(need) <= kMaxFits) {
        dropLRULoadFit();
    }
}

int CacheManagerLoadFit::dropLRULoadFit() {
    if (cacheMapLoadFit.empty()) return 0;
    auto oldest = leastRecent(cacheMapLoadFit);
    delete oldest->second;
    cacheMapLoadFit.erase(oldest);
    return 0;
}

bool KeyChunk::operator<(const KeyChunk& o) const {
    // Scaled size and position decide only between keys of the same fit. With top before left,
    // chunks of one size are ordered row by row.
    if (!(keyLoadFit == o.keyLoadFit)) return keyLoadFit < o.keyLoadFit;
    return std::tie(wFitScaled, hFitScaled, top, left) <
           std::tie(o.wFitScaled, o.hFitScaled, o.top, o.left);
}

void CacheManagerChunk::initCacheChunk(int w, int h) {
    // The product is formed in 64 bits: 600 x 800 asks for 4,320,000 bytes, while 16000 x 16000
    // would ask for 2,304,000,000 and is held at INT32_MAX. The limit is raised here but not
    // lowered, so a smaller display later keeps the larger limit.
    const int64_t wanted = int64_t{w} * h * 9;
    if (memLimitChunk < wanted)
        memLimitChunk = static_cast<int>(wanted < INT32_MAX ? wanted : INT32_MAX);
    pdfreader_message(4, "initCacheChunk", "Low memory cache limit: %d", memLimitChunk);
}

void CacheManagerChunk::addChunk(const KeyChunk& key, CacheElemChunk* entry) {
    auto [it, added] = cacheMapChunk.emplace(key, entry);
    if (!added) {
        delete it->second;
        it->second = entry;
    }
}

void CacheManagerChunk::removeChunk(const KeyChunk& key) {
    auto it = cacheMapChunk.find(key);
    if (it == cacheMapChunk.end()) return;
    delete it->second;
    cacheMapChunk.erase(it);
}

CacheElemChunk* CacheManagerChunk::getChunk(const KeyChunk& key) {
    auto it = cacheMapChunk.find(key);
    return it != cacheMapChunk.end() ? it->second : nullptr;
}

void CacheManagerChunk::printChunkMap() {
    for (const auto& [key, entry] : cacheMapChunk) {
        pdfreader_message(4, "printChunkMap", "hFitScaled %d wFitScaled %d left %d top %d",
                          key.get_hFitScaled(), key.get_wFitScaled(), key.get_left(),
                          key.get_top());
    }
}

void CacheManagerChunk::emptyCacheChunk(bool keepUnzoomed) {
    for (auto it = cacheMapChunk.begin(); it != cacheMapChunk.end();) {
        // Entries at scale index 0 survive when keepUnzoomed is set. The loop header does not
        // advance the iterator because erase already returns the next one.
        if (keepUnzoomed && it->second->get_scaleIndex() == 0) {
            ++it;
            continue;
        }
        delete it->second;
        it = cacheMapChunk.erase(it);
    }
}

int CacheManagerChunk::getCacheSizeChunkTotal() {
    int64_t total = 0;
    // Summed afresh from the entries on each call, so there is no running total to keep in step
    // with additions and removals.
    for (const auto& [key, entry] : cacheMapChunk) total += entry->get_chi()->get_nbytesChunk();
    return static_cast<int>(total);
}

int CacheManagerChunk::getCacheSizeChunk(CacheManagerLoadFit& fits, KeyLoadFit& key, float zoom) {
    return traverseCacheChunk(fits, key, zoom, false, false, 0, 0);
}

int CacheManagerChunk::removeChunkAll(CacheManagerLoadFit& fits, KeyLoadFit& key, float zoom) {
    return traverseCacheChunk(fits, key, zoom, true, false, 0, 0);
}

int CacheManagerChunk::removeChunkOverlap(CacheManagerLoadFit& fits, KeyLoadFit& key, float zoom,
                                          int xPan, int yPan) {
    return traverseCacheChunk(fits, key, zoom, false, true, xPan, yPan);
}

int CacheManagerChunk::traverseCacheChunk(CacheManagerLoadFit& fits, KeyLoadFit& key, float zoom,
                                          bool remove, bool overlap, int xPan, int yPan) {
    // Page number -1 stands for every page of the document at this display size. Such a key may
    // have no fit of its own, and then chunks of any scaled size match.
    const bool allPages = key.get_pageNumber() == -1;
    CacheElemLoadFit* fit = fits.getLoadFit(key);
    if (fit == nullptr && !allPages) return 0;
    int w = 0, h = 0;
    bool anySize = true;
    if (fit != nullptr) {
        w = static_cast<int>(zoom * fit->get_csf()->get_wFit());
        h = static_cast<int>(zoom * fit->get_csf()->get_hFit());
        // A zoom that scales both sides to 0 lifts the size filter. Otherwise the truncated
        // products must equal the key's sizes exactly: a fit width of 600 at zoom 1.5 matches 900
        // and not 901.
        anySize = w == 0 && h == 0;
    }
    int total = 0;
    for (auto it = cacheMapChunk.begin(); it != cacheMapChunk.end();) {
        const KeyChunk& k = it->first;
        CacheElemChunk* entry = it->second;
        const bool sameKey = k.get_keyLoadFit() == key ||
                             (allPages && k.get_keyLoadFit().equalButForPageNumber(key));
        const bool sameSize = anySize || (k.get_wFitScaled() == w && k.get_hFitScaled() == h);
        bool drop = false;
        if (!sameKey || !sameSize) {
            ++it;
            continue;
        }
        if (overlap) {
            // The visible window starts at the entry's own pre-pan plus the pan and is as large as
            // the display. Its edges are exclusive: with x0 at 100 and a 600 wide display, a chunk
            // whose left is 699 overlaps and one at 700 does not.
            const int x0 = entry->get_xPrePan() + xPan, y0 = entry->get_yPrePan() + yPan;
            const int x1 = x0 + key.get_wDisplay(), y1 = y0 + key.get_hDisplay();
            const ChunkImage* chi = entry->get_chi();
            if (!(k.get_top() < y1 && k.get_left() < x1 && k.get_top() + chi->get_hChunk() > y0 &&
                  k.get_left() + chi->get_wChunk() > x0)) {
                ++it;
                continue;
            }
            // Each overlapping chunk loses one reference per call and is dropped when none remain.
            entry->decrement_refcount();
            drop = entry->get_refcount() == 0;
        }
        // Counted before the delete, since the size is read through the entry. The result
        // therefore covers dropped and surviving matches alike.
        total += entry->get_chi()->get_nbytesChunk();
        if (remove || drop) {
            delete entry;
            it = cacheMapChunk.erase(it);
        } else {
            ++it;
        }
    }
    return total;
}

// Drops chunks until need more bytes fit under the limit: with a limit of 4,320,000 and need
// 480,000, the total must come down to 3,840,000.
void CacheManagerChunk::dropLRULoopChunk(long need) {
    int64_t total = getCacheSizeChunkTotal();
    while (total > memLimitChunk - need) {
        // An empty cache totals 0, so getting here means need alone exceeds the limit. Returning
        // ends a loop that could otherwise not finish.
        if (cacheMapChunk.empty()) {
            pdfreader_message(1, "dropLRULoopChunk",
                              "*CacheManagerChunk::dropLRULoopChunk: big trouble");
            return;
        }
        total = dropLRUChunk();
    }
}

int CacheManagerChunk::dropLRUChunk() {
    if (cacheMapChunk.empty()) return 0;
    auto oldest = leastRecent(cacheMapChunk);
    // Logged before the erase, which destroys the key that left and top are read from.
    pdfreader_message(4, "dropLRUChunk", "Dropping chunk : Left %d Top %d",
                      oldest->first.get_left(), oldest->first.get_top());
    delete oldest->second;
    cacheMapChunk.erase(oldest);
    return getCacheSizeChunkTotal();
}
