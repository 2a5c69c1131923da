// The zoom and pan renderer of the bridge: its page-and-display keys and fitted coordinate
// systems, the fit and chunk caches, the contrast translation and the chunk interpolator.
#pragma once

#include <sys/time.h>

#include <cstdint>
#include <map>
#include <vector>

#include "pdfbridge.h"

// ---- keys and coordinate systems ----

class KeyLoadFit {
  public:
    KeyLoadFit() = default;
    // The parameters hide the members of the same name: in each initialiser the name outside the
    // parentheses is the member and the name inside is the argument.
    KeyLoadFit(int wDisplay, int hDisplay, long pdfReference, int pageNumber)
        : wDisplay(wDisplay),
          hDisplay(hDisplay),
          pdfReference(pdfReference),
          pageNumber(pageNumber) {}

    // Orders the fit cache's std::map, which takes two keys as the same entry when neither is less
    // than the other. A field added to the key has to join this comparison, or entries that differ
    // in that field alone would merge.
    bool operator<(const KeyLoadFit& other) const;
    bool operator==(const KeyLoadFit& other) const;
    bool equalButForPageNumber(const KeyLoadFit& other) const;

    int get_wDisplay() const { return wDisplay; }
    int get_hDisplay() const { return hDisplay; }
    long get_pdfReference() const { return pdfReference; }
    int get_pageNumber() const { return pageNumber; }
    // The setters change this object alone. A std::map holds its keys as const copies, so a cached
    // entry is moved to another key by removing it and adding it again.
    void set_wDisplay(int v) { wDisplay = v; }
    void set_hDisplay(int v) { hDisplay = v; }
    void set_pdfReference(long v) { pdfReference = v; }
    void set_pageNumber(int v) { pageNumber = v; }

  private:
    int32_t wDisplay = 0;
    int32_t hDisplay = 0;
    // An int would lose the upper half where long has 64 bits, and two documents that differ there
    // would then share a key.
    long pdfReference = 0;  // the whole document reference
    // Starts at -1, so a default key differs in this field from a key for page 0.
    int32_t pageNumber = -1;
};

class CoordSysFit {
  public:
    CoordSysFit() = default;
    // Fourteen floats in a row follow the margin, so the compiler cannot catch two that are
    // swapped. Here xcFit and ycFit come before xCentering and yCentering, the reverse of the
    // field order below.
    CoordSysFit(const PAGE_MARGIN& margin, float fitRatio, float w72dpi, float h72dpi, float wFit,
                float hFit, float lFit, float tFit, float xcFit, float ycFit, float xCentering,
                float yCentering, float scaleReal_X, float scaleReal_Y, float hTotalLS);

    // Hands out the member itself, so a caller can edit the margin in place; it cannot be called
    // on a const CoordSysFit.
    PAGE_MARGIN& get_margin() { return margin; }
    float get_fitRatio() const { return fitRatio; }
    float get_w72dpi() const { return w72dpi; }
    float get_h72dpi() const { return h72dpi; }
    float get_wFit() const { return wFit; }
    float get_hFit() const { return hFit; }
    // Like lFit, this value has no setter: it changes by assigning a whole object, as
    // CacheElemLoadFit::copy_fit does.
    float get_lFit() const { return lFit; }
    float get_tFit() const { return tFit; }
    float get_xCentering() const { return xCentering; }
    float get_yCentering() const { return yCentering; }
    float get_xcFit() const { return xcFit; }
    float get_ycFit() const { return ycFit; }
    float get_scaleReal_X() const { return scaleReal_X; }
    float get_scaleReal_Y() const { return scaleReal_Y; }
    float get_hTotalLS() const { return hTotalLS; }
    void set_margin(PAGE_MARGIN v) { margin = v; }
    void set_fitRatio(float v) { fitRatio = v; }
    void set_w72dpi(float v) { w72dpi = v; }
    void set_h72dpi(float v) { h72dpi = v; }
    // Stores the one field and recomputes nothing, as do the other setters here; a caller that
    // changes the fitted size must also set the values that depend on it.
    void set_wFit(float v) { wFit = v; }
    void set_hFit(float v) { hFit = v; }
    void set_xCentering(float v) { xCentering = v; }
    void set_yCentering(float v) { yCentering = v; }
    void set_xcFit(float v) { xcFit = v; }
    void set_ycFit(float v) { ycFit = v; }
    void set_scaleReal_X(float v) { scaleReal_X = v; }
    void set_scaleReal_Y(float v) { scaleReal_Y = v; }
    void set_hTotalLS(float v) { hTotalLS = v; }

  private:
    // The braces zero the margin's plain fields, which would otherwise start indeterminate if the
    // type has no initialisers of its own.
    PAGE_MARGIN margin{};
    float fitRatio = 0, w72dpi = 0, h72dpi = 0, wFit = 0, hFit = 0, lFit = 0, tFit = 0;
    float xCentering = 0, yCentering = 0, xcFit = 0, ycFit = 0;
    float scaleReal_X = 0, scaleReal_Y = 0, hTotalLS = 0;
};

class CoordSysScaled {
  public:
    CoordSysScaled() = default;
    CoordSysScaled(int wFitScaled, int hFitScaled, float scaleReal_X, float scaleReal_Y,
                   float lFitScaled, float tFitScaled, float xcFitScaled, float ycFitScaled,
                   float xPrePan, float yPrePan);

    int get_wFitScaled() const { return wFitScaled; }
    int get_hFitScaled() const { return hFitScaled; }
    float get_scaleReal_X() const { return scaleReal_X; }
    float get_scaleReal_Y() const { return scaleReal_Y; }
    float get_lFitScaled() const { return lFitScaled; }
    float get_tFitScaled() const { return tFitScaled; }
    float get_xcFitScaled() const { return xcFitScaled; }
    float get_ycFitScaled() const { return ycFitScaled; }
    float get_xPrePan() const { return xPrePan; }
    float get_yPrePan() const { return yPrePan; }
    void set_wFitScaled(int v) { wFitScaled = v; }
    void set_hFitScaled(int v) { hFitScaled = v; }
    void set_scaleReal_X(float v) { scaleReal_X = v; }
    void set_scaleReal_Y(float v) { scaleReal_Y = v; }
    void set_lFitScaled(float v) { lFitScaled = v; }
    void set_tFitScaled(float v) { tFitScaled = v; }
    void set_xcFitScaled(float v) { xcFitScaled = v; }
    void set_ycFitScaled(float v) { ycFitScaled = v; }
    void set_xPrePan(float v) { xPrePan = v; }
    void set_yPrePan(float v) { yPrePan = v; }

  private:
    // The scaled size is in whole pixels while the offsets, centres and pre-pan stay float, so
    // fractions survive until a caller converts them.
    int32_t wFitScaled = 0, hFitScaled = 0;
    float scaleReal_X = 0, scaleReal_Y = 0, lFitScaled = 0, tFitScaled = 0;
    float xcFitScaled = 0, ycFitScaled = 0, xPrePan = 0, yPrePan = 0;
};

// ---- the fit cache ----

class CacheElemLoadFit {
  public:
    // Stores both pointers as given and copies nothing behind them. csf must point to a live
    // object before copy_fit is called, which dereferences it unchecked.
    CacheElemLoadFit(void* page, CoordSysFit* csf) : page(page), csf(csf) {}
    ~CacheElemLoadFit();
    // A memberwise copy would hold the same two pointers, and the destructor would then run twice
    // with them.
    CacheElemLoadFit(const CacheElemLoadFit&) = delete;
    CacheElemLoadFit& operator=(const CacheElemLoadFit&) = delete;

    // Overwrites the values inside the existing object and leaves the pointer alone, so whoever
    // already holds the result of get_csf sees the new fit.
    void copy_fit(const CoordSysFit* from) { *csf = *from; }
    void* get_page() const { return page; }
    CoordSysFit* get_csf() const { return csf; }

    // Starts at 0, the lowest value of the type, so an entry not yet stamped cannot look newer
    // than a stamped one.
    uint64_t msStamp = 0;  // the renderer's use tick at the last use

  private:
    void* page;
    CoordSysFit* csf;
};

class CacheManagerLoadFit {
  public:
    CacheManagerLoadFit() = default;
    // The map holds raw pointers, and its own destructor would drop them without deleting the
    // entries, so the cache is emptied first, while the map still exists.
    ~CacheManagerLoadFit() { emptyCacheLoadFit(); }
    CacheManagerLoadFit(const CacheManagerLoadFit&) = delete;
    CacheManagerLoadFit& operator=(const CacheManagerLoadFit&) = delete;

    void initCacheLoadFit() {}
    // The key arrives by value, so later changes to the caller's key do not reach the map; the
    // entry is passed as a pointer.
    void addLoadFit(KeyLoadFit key, CacheElemLoadFit* entry);
    void removeLoadFit(KeyLoadFit key);
    CacheElemLoadFit* getLoadFit(KeyLoadFit key);
    void emptyCacheLoadFit();
    // Gives 0 however many fits are held; getElementCountLoadFit gives the number of entries.
    int getCacheSizeLoadFit() const { return 0; }
    int getElementCountLoadFit() const { return static_cast<int>(cacheMapLoadFit.size()); }
    void dropLRULoopLoadFit(int need);
    int dropLRULoadFit();

    static constexpr unsigned kMaxFits = 200;

  private:
    // Erasing a node frees the key and the pointer but not the element it points to, so code that
    // takes an entry out must also deal with the element.
    std::map<KeyLoadFit, CacheElemLoadFit*> cacheMapLoadFit;
};

// ---- the chunk cache ----

class KeyChunk {
  public:
    // Takes top before left, whereas traverseChunk takes lChunk before tChunk. Both are plain
    // ints, so a swap compiles and yields the key of another position.
    KeyChunk(const KeyLoadFit& key, int wFitScaled, int hFitScaled, int top, int left)
        : keyLoadFit(key), wFitScaled(wFitScaled), hFitScaled(hFitScaled), top(top), left(left) {}
    KeyChunk(const KeyChunk&) = default;
    KeyChunk& operator=(const KeyChunk&) = default;
    virtual ~KeyChunk() = default;

    // Must be a strict weak ordering over the page key, the scaled size and the position. Leaving
    // out the scaled size, for example, would let a chunk at top 0, left 0 of an 800 by 600 page
    // stand in for the one at 1600 by 1200.
    bool operator<(const KeyChunk& other) const;

    const KeyLoadFit& get_keyLoadFit() const { return keyLoadFit; }
    int get_wFitScaled() const { return wFitScaled; }
    int get_hFitScaled() const { return hFitScaled; }
    int get_top() const { return top; }
    int get_left() const { return left; }

  private:
    KeyLoadFit keyLoadFit;
    int wFitScaled;
    int hFitScaled;
    int top;
    int left;
};

class ChunkImage {
  public:
    // The buffer starts uninitialised and has to be filled before it is read. nbytes is not
    // compared with w and h, so the caller must pass a size that covers the pixels. A failed
    // allocation throws instead of leaving a null buffer.
    ChunkImage(int w, int h, int nbytes)
        : wChunk(w), hChunk(h), nbytesChunk(nbytes), bufChunk(new unsigned char[nbytes]) {}
    virtual ~ChunkImage() { delete[] bufChunk; }
    ChunkImage(const ChunkImage&) = delete;
    ChunkImage& operator=(const ChunkImage&) = delete;

    int get_wChunk() const { return wChunk; }
    int get_hChunk() const { return hChunk; }
    int get_nbytesChunk() const { return nbytesChunk; }
    // The chunk keeps ownership: the pointer is valid until the ChunkImage is destroyed, and the
    // caller must not free it. The bytes are writable even through a const chunk.
    unsigned char* get_bufChunk() const { return bufChunk; }

  private:
    int wChunk;
    int hChunk;
    int nbytesChunk;
    unsigned char* bufChunk;
};

class CacheElemChunk {
  public:
    // Takes ownership of chi, which the destructor deletes, so the image must come from new and
    // belong to no other element. The count starts at whatever the caller passes.
    CacheElemChunk(ChunkImage* chi, int scaleIndex, int xPrePan, int yPrePan, int refcount)
        : chi(chi),
          scaleIndex(scaleIndex),
          xPrePan(xPrePan),
          yPrePan(yPrePan),
          refcount(refcount) {}
    virtual ~CacheElemChunk() { delete chi; }
    CacheElemChunk(const CacheElemChunk&) = delete;
    CacheElemChunk& operator=(const CacheElemChunk&) = delete;

    ChunkImage* get_chi() const { return chi; }
    int get_scaleIndex() const { return scaleIndex; }
    int get_xPrePan() const { return xPrePan; }
    int get_yPrePan() const { return yPrePan; }
    int get_refcount() const { return refcount; }
    uint64_t get_msStamp() const { return msStamp; }
    void increment_refcount() { ++refcount; }
    // Changes the number and nothing else: reaching 0 does not delete the element, and nothing
    // here stops the count from going below 0.
    void decrement_refcount() { --refcount; }

    // Public, so that updateTimeStamp can be given its address.
    uint64_t msStamp = 0;  // the renderer's use tick at the last use

  private:
    ChunkImage* chi;
    int scaleIndex;
    // An int, while CoordSysScaled holds its pre-pan as float: converting drops the fraction, so
    // 12.75 becomes 12 and -0.5 becomes 0.
    int xPrePan;
    int yPrePan;
    int refcount;
};

class CacheManagerChunk {
  public:
    CacheManagerChunk() = default;
    virtual ~CacheManagerChunk() { emptyCacheChunk(false); }
    CacheManagerChunk(const CacheManagerChunk&) = delete;
    CacheManagerChunk& operator=(const CacheManagerChunk&) = delete;

    void initCacheChunk(int w, int h);
    void addChunk(const KeyChunk& key, CacheElemChunk* entry);
    void removeChunk(const KeyChunk& key);
    CacheElemChunk* getChunk(const KeyChunk& key);
    void printChunkMap();
    void emptyCacheChunk(bool keepUnzoomed);
    int getCacheSizeChunkTotal();
    int getCacheSizeChunk(CacheManagerLoadFit& fits, KeyLoadFit& key, float zoom);
    int removeChunkAll(CacheManagerLoadFit& fits, KeyLoadFit& key, float zoom);
    int removeChunkOverlap(CacheManagerLoadFit& fits, KeyLoadFit& key, float zoom, int xPan,
                           int yPan);
    int traverseCacheChunk(CacheManagerLoadFit& fits, KeyLoadFit& key, float zoom, bool remove,
                           bool overlap, int xPan, int yPan);
    void dropLRULoopChunk(long need);
    int dropLRUChunk();

    int get_memLimitChunk() const { return memLimitChunk; }
    int get_elementCount() const { return static_cast<int>(cacheMapChunk.size()); }

  private:
    // Starts at 3 * 1024 * 1024. Being an int, the limit cannot exceed 2147483647.
    int memLimitChunk = 3145728;
    // Deleting an element also deletes its ChunkImage and pixel buffer, but erasing the map node
    // alone deletes neither.
    std::map<KeyChunk, CacheElemChunk*> cacheMapChunk;
};

// ---- contrast and interpolation ----

void translateContrast(PAGE_IMAGE* image, int level);
void translateContrastChunk(ChunkImage* chunk, int level);

// Each row is a vector with its own allocation, so the elements are not one contiguous block and a
// pointer must not run from the end of one row into the next.
template <typename T>
class matrix : public std::vector<std::vector<T>> {
  public:
    // Hides the one-argument resize of the base, hence the qualified call inside. Elements that
    // fit both the old and the new size keep their values and new ones are zero or null: after
    // resize(2, 3) and then resize(3, 2), rows 0 and 1 keep their first two columns and row 2 is
    // new. Old buffer pointers can therefore outlast a resize.
    void resize(size_t rows, size_t columns) {
        std::vector<std::vector<T>>::resize(rows);
        // Runs after the row count is set, so that new rows get their columns too; without the
        // reference it would resize copies.
        for (auto& row : *this) row.resize(columns);
    }
};

class ScaleInterpolate {
  public:
    // The parameter nYChunks hides the member of the same name, so storing it takes
    // this->nYChunks. PrecomputeHorizontal has the same overlap with nXChunks.
    void PrecomputeVertical(int t, int h, int nYChunks, const std::vector<int>& tops,
                            const std::vector<int>& heights, double ratio);
    void PrecomputeHorizontal(int l, int w, int nXChunks, const std::vector<int>& lefts,
                              const std::vector<int>& widths, double ratio);
    // Receives no output size, ratio or chunk offsets, so it depends on what the two Precompute
    // methods left in the fields; both must have run for the same output area and chunk grid.
    void InterpolateBilinear(unsigned char* out, matrix<unsigned char*>& buffers,
                             const std::vector<int>& widths);

    std::vector<double> yFrac, xFrac;
    // A bilinear blend reads two neighbours on each axis, and the two can lie in different chunks.
    // With chunks of 100 rows, a sample between rows 99 and 100 needs the last row of chunk 0 and
    // the first row of chunk 1, hence a chunk index for each neighbour.
    std::vector<int> yChunk0, xChunk0, yChunk1, xChunk1;
    std::vector<int> yOffset0, xOffset0, yOffset1, xOffset1;
    std::vector<int> rowsInChunk, colsInChunk;
    int firstYChunk = 0, firstXChunk = 0, lastYChunk = 0, lastXChunk = 0;
    int nYChunks = 0, nXChunks = 0, outWidth = 0, outHeight = 0;
    int yBegin = 0, xBegin = 0, yEnd = 0, xEnd = 0;
};

// ---- the zoom and pan renderer ----

extern "C" {
// volatile makes each read go to memory, so a loop that polls the flag can notice a change; it
// does not order other memory accesses around it.
extern volatile uint8_t zoomStopRequested;
}

class FoxitCachedRender {
  public:
    FoxitCachedRender();
    ~FoxitCachedRender();
    FoxitCachedRender(const FoxitCachedRender&) = delete;
    FoxitCachedRender& operator=(const FoxitCachedRender&) = delete;

    void setX11Params(int wScreen, int hScreen);
    // Several parameters, among them scale, xPan, yPan and srcScale, share their names with
    // members, so inside the method the plain name is the argument and the member needs this->.
    // The pans arrive as ints, while the members are floats.
    int ZoomPanFrame(KeyLoadFit& key, float scale, unsigned char* screen, int xPan, int yPan,
                     int contrast, int xScreen, int yScreen, bool render, bool store, bool copy,
                     float srcScale);
    int loadPageAndFit(KeyLoadFit& key);
    void updateLoadFit(KeyLoadFit& key, CacheElemLoadFit* entry);
    void updateScale(float s);
    int getPartitionNorM(float zoom);
    void precompNxM(std::vector<int>& lefts, std::vector<int>& tops, std::vector<int>& widths,
                    std::vector<int>& heights, int N, int M);
    void precompWHFixed(std::vector<int>& lefts, std::vector<int>& tops, std::vector<int>& widths,
                        std::vector<int>& heights, int wFixed, int hFixed);
    // Takes render, store and copy in the same order as ZoomPanFrame and traverseChunk. These are
    // adjacent bools, so a changed order would still compile.
    int traverseNxMOverlap(unsigned char* screen, int N, int M, FPDFEMB_RECT window, int contrast,
                           bool render, bool store, bool copy, bool fromSource);
    int traverseChunk(unsigned char* screen, int lChunk, int tChunk, int wChunk, int hChunk,
                      int contrast, bool render, bool store, bool copy, bool fromSource);
    void traverseNxMGetBuffer(matrix<unsigned char*>& buffers, int N, int M);
    void copyToScreen(unsigned char* screen, unsigned char* chunkPixels, int lChunk, int tChunk,
                      int wChunk, int hChunk);
    void setLTRBDisplay();
    void LimitxyPan(int dx, int dy);
    void discretizeScale(int stepsPerOctave, int octaves);
    int getScaleIndex(float zoom);
    // Picks no separate source scale: the current scale comes back unchanged.
    float ChooseSrcBilinear() { return scale; }
    // Writes the next use tick: greater than every stamp the renderer wrote before.
    void updateTimeStamp(uint64_t* stamp);
    float GetMsecDiff(const timeval& from, const timeval& to);
    void initCache(int w, int h);
    void emptyCache();
    // Drops chunks without asking to keep the unzoomed ones, and leaves the fit cache alone.
    void emptyCacheChunk() { cacheChunk.emptyCacheChunk(false); }
    void stopPDFZoomDueToLowMemory(bool stop);
    // The preview path: the source grid at srcScale and its cached chunks.
    void gatherSourceChunks();
    // Dereferences csf without a check, as do the two getters below and scaled(), which reads css.
    float get_fitRatio() const { return csf->get_fitRatio(); }
    float get_xCentering() const { return csf->get_xCentering(); }
    float get_yCentering() const { return csf->get_yCentering(); }

    // What tests and the drawing side read of the current frame.
    CacheManagerChunk& chunks() { return cacheChunk; }
    // The live cache, not a copy: entries removed through this reference are gone for the renderer
    // too.
    CacheManagerLoadFit& fits() { return cacheLoadFit; }
    const CoordSysScaled& scaled() const { return *css; }
    const std::vector<float>& ladder() const { return scales; }
    // N counts columns and M counts rows, whereas matrix::resize takes the rows first.
    int gridColumns() const { return N; }
    int gridRows() const { return M; }
    // A running total, so the work of one frame is the difference of two readings: 12 before and
    // 12 after means that no chunk was rendered.
    int renderedChunks() const { return chunksRendered; }
    float panX() const { return xPan; }
    float panY() const { return yPan; }
    int panMaxX() const { return xPanMax; }
    int panMaxY() const { return yPanMax; }
    // Returns a copy of the four edges, so a result kept by the caller does not follow later
    // frames.
    FPDFEMB_RECT window() const { return {lDisplay, tDisplay, rDisplay, bDisplay}; }

  private:
    CacheManagerLoadFit cacheLoadFit;
    // Members are destroyed in reverse order of declaration, so the chunks go before the fits.
    CacheManagerChunk cacheChunk;
    KeyLoadFit keyLoadFit;
    int wDisplayFull = 0;
    float scale = 0;
    FPDFEMB_PAGE page = nullptr;
    // Neither csf nor css has an initialiser here, so the constructor must set both before
    // anything reads them.
    CoordSysFit* csf;
    CoordSysScaled* css;
    bool useScaleSteps = false;
    int stepsPerOctave = 4;
    int octaves = 5;
    // Matches the two defaults above: 4 steps per octave over 5 octaves make 20 steps, which have
    // 21 end points. The three values have to change together.
    int nScales = 21;
    std::vector<float> scales;
    std::vector<int> nByScale, mByScale;
    // -1 is no valid position in scales; used as a vector index it would turn into a huge unsigned
    // number, so it has to be tested first.
    int scaleIndex = -1;
    int N = 0, M = 0;
    std::vector<int> lChunks, tChunks, wChunks, hChunks;
    int srcScaleIndex = 0;
    int srcN = 0, srcM = 0;
    std::vector<int> lSrcChunks, tSrcChunks, wSrcChunks, hSrcChunks;
    bool useSourceInterpolation = false;
    // Holds bare pointers and frees none of them. One taken from a cached chunk's get_bufChunk
    // dangles once that chunk is deleted, so the grid must be gathered again after chunks are
    // dropped.
    matrix<unsigned char*> srcBuffers;
    ScaleInterpolate interp;
    float srcScale = 1.0f;
    float srcRatioX = 1.0f, srcRatioY = 1.0f;
    int wSrcScaled = 0, hSrcScaled = 0;
    bool bypassLoadFitCache = true;
    bool pageBorrowed = true;
    float xPan = 0, yPan = 0;
    int xPanMax = 0, yPanMax = 0;
    int lDisplay = 0, tDisplay = 0, rDisplay = 0, bDisplay = 0;
    int wScreen = 0, hScreen = 0;
    int xScreen = 0, yScreen = 0;
    // Counts uses, so that recency neither follows the wall clock nor ties.
    uint64_t useTick = 0;
    int chunksRendered = 0;  // chunk renders since construction
};
