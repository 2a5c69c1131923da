// The zoom and pan renderer: fits a page's content to the display, cuts the zoomed page into a
// grid of chunks, renders only the chunks the window meets, keeps them in the chunk cache and
// copies the visible parts into the caller's screen buffer.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "bridge_internal.h"
#include "pdfbridge_zoom.h"

volatile uint8_t zoomStopRequested = 0;

namespace {

// Grids larger than this many columns and rows are not made, whatever the zoom.
constexpr int kMaxGrid = 1024;

// The request is used up by the first poll that sees it, so one stop ends one render and the next
// chunk starts normally.
int zoomPauseNow(FPDFEMB_PAUSE_HANDLER*) {
    return pdfbridge::takeStopRequest(zoomStopRequested);
}

FPDFEMB_PAUSE_HANDLER chunkRenderPause = {zoomPauseNow, nullptr};

int truncated(float v) {
    return static_cast<int>(v);
}

// The whole zoomed page drawn into a white w x h chunk whose corner lies at (l, t).
int renderChunk(FPDFEMB_PAGE page, unsigned char* pixels, int l, int t, int w, int h, int wScaled,
                int hScaled) {
    // One byte per pixel with a stride of w. The fill matters because the page is drawn over it,
    // and places the page leaves untouched stay white.
    std::memset(pixels, 255, static_cast<size_t>(w) * static_cast<size_t>(h));
    FPDFEMB_BITMAP bitmap = nullptr;
    int result = FPDFEMB_CreateDIB(w, h, FPDFDIB_8BPP, pixels, w, &bitmap);
    if (result != 0) {
        pdfreader_message(1, "traverseChunk", "traverseChunk : unsuccessful FPDFEMB_CreateDIB");
        return result;
    }
    FPDFEMB_RECT clip{0, 0, w, h};
    // The page is placed at minus the chunk's corner: for a chunk at (300, 200) the origin goes to
    // (-300, -200), so page pixel (300, 200) lands on bitmap pixel (0, 0). The clip keeps drawing
    // inside the w x h buffer.
    result =
        FPDFEMB_StartRender(bitmap, page, -l, -t, wScaled, hScaled, 0, 1, &clip, &chunkRenderPause);
    if (result != 0) {
        pdfreader_message(1, "traverseChunk", "traverseChunk : unsuccessful FPDFEMB_StartRender");
        // The bitmap is released on this path too. The pixels belong to the caller's ChunkImage
        // and outlive the bitmap.
        FPDFEMB_DestroyDIB(bitmap);
        return result;
    }
    return FPDFEMB_DestroyDIB(bitmap);
}

}  // namespace

FoxitCachedRender::FoxitCachedRender() : csf(new CoordSysFit()), css(new CoordSysScaled()) {
    // Four steps per doubling over five doublings give 21 zoom steps from 1 to 32. csf must exist
    // by now, because the partition counts computed inside read its fit ratio.
    discretizeScale(4, 5);
    g_pdf_log_mask = -1;
}

FoxitCachedRender::~FoxitCachedRender() {
    delete css;
    delete csf;
}

void FoxitCachedRender::setX11Params(int w, int h) {
    wScreen = w;
    hScreen = h;
}

int FoxitCachedRender::ZoomPanFrame(KeyLoadFit& key, float zoom, unsigned char* screen, int panX,
                                    int panY, int contrast, int screenX, int screenY, bool render,
                                    bool store, bool copy, float sourceScale) {
    srcScale = sourceScale;
    // The full width is kept before the key is narrowed. For a 1000 x 600 display the fit works
    // with 950, while centring and the copy to the screen still use 1000.
    wDisplayFull = key.get_wDisplay();
    if (key.get_wDisplay() > key.get_hDisplay()) {
        key.set_wDisplay(static_cast<int>(0.95 * wDisplayFull));
    }
    // Without render the page and fit of the last rendering call stay in force, and key is not
    // compared with them.
    const int fitResult = render ? loadPageAndFit(key) : 0;
    scaleIndex = -1;
    if (useScaleSteps) {
        // Zoom is snapped to the nearest step: 1.3 gives index 2 and becomes about 1.414. The
        // clamp handles zooms outside the table, such as 0.5, whose raw index is -4.
        scaleIndex = std::clamp(getScaleIndex(zoom), 0, nScales - 1);
        zoom = scales[static_cast<size_t>(scaleIndex)];
    } else if (truncated(zoom * csf->get_wFit()) == truncated(csf->get_wFit()) &&
               truncated(zoom * csf->get_hFit()) == truncated(csf->get_hFit())) {
        // A zoom that leaves the whole pixel size unchanged counts as step 0; other free zooms
        // keep -1.
        scaleIndex = 0;
    }
    const int oldWidth = css->get_wFitScaled(), oldHeight = css->get_hFitScaled();
    updateScale(zoom);
    // The old size is read before updateScale overwrites it. A pure pan leaves the size alone and
    // so keeps its chunks, while a zoom that alters it drops them.
    if (oldWidth != css->get_wFitScaled() || oldHeight != css->get_hFitScaled()) {
        cacheChunk.emptyCacheChunk(false);
    }
    // The grid depends on scale and on the scaled sizes in css, so it has to follow updateScale.
    N = M = getPartitionNorM(scale);
    precompNxM(lChunks, tChunks, wChunks, hChunks, N, M);
    if (useSourceInterpolation) gatherSourceChunks();
    xPan = static_cast<float>(panX);
    yPan = static_cast<float>(panY);
    // The furthest pan is the part of the zoomed display that does not fit the window: a width of
    // 600 at zoom 2 gives 600. LimitxyPan uses these bounds; the pan passed to this call is taken
    // as it is.
    xPanMax = truncated(keyLoadFit.get_wDisplay() * (scale - 1));
    yPanMax = truncated(keyLoadFit.get_hDisplay() * (scale - 1));
    xScreen = screenX;
    yScreen = screenY;
    // Needs both the pre-pan from updateScale and the pan set above, and must come before window()
    // is passed on.
    setLTRBDisplay();
    const int traversal =
        traverseNxMOverlap(screen, N, M, window(), contrast, render, store, copy, false);
    // Result codes are merged bit by bit, so a caller can rely on zero against nonzero but not on
    // the exact value.
    return fitResult | traversal;
}

int FoxitCachedRender::loadPageAndFit(KeyLoadFit& key) {
    bool displayChanged = false;
    if (key.get_wDisplay() != keyLoadFit.get_wDisplay()) {
        keyLoadFit.set_wDisplay(key.get_wDisplay());
        displayChanged = true;
    }
    if (key.get_hDisplay() != keyLoadFit.get_hDisplay()) {
        keyLoadFit.set_hDisplay(key.get_hDisplay());
        displayChanged = true;
    }
    // With bypassLoadFitCache set the document counts as changed, which also forces the page
    // branch below.
    const bool documentChanged =
        key.get_pdfReference() != keyLoadFit.get_pdfReference() || bypassLoadFitCache;
    if (documentChanged) keyLoadFit.set_pdfReference(key.get_pdfReference());
    const bool pageChanged = documentChanged || key.get_pageNumber() != keyLoadFit.get_pageNumber();
    if (pageChanged) {
        keyLoadFit.set_pageNumber(key.get_pageNumber());
        if (bypassLoadFitCache || (pageBorrowed && page != nullptr)) page = nullptr;
        // The reference is looked up among the open documents before any of it is read.
        FOXITDOCUMENT* doc = pdfbridge::openRecordQuiet(keyLoadFit.get_pdfReference());
        // A reference without an open record gives -1 and takes the same failure path as a page
        // that does not load.
        const int loaded =
            doc != nullptr ? getCurrentPage(doc, keyLoadFit.get_pageNumber(), false) : -1;
        if (loaded != 0) {
            pdfbridge::syslogError("loadPageAndFit", "unsuccessful FPDFEMB_LoadPage");
            return loaded;
        }
        // The handle belongs to the document record. It stays valid until getCurrentPage moves
        // that document to another page or the document closes.
        page = doc->page.pageHandle;
        int w = 0, h = 0;
        const int sized = FPDFEMB_GetPageSize(page, &w, &h);
        if (sized != 0) {
            pdfbridge::syslogError("loadPageAndFit", "unsuccessful FPDFEMB_GetPageSize");
            return sized;
        }
        // Dividing by 72.0 keeps the fraction, unlike the whole numbers in PAGE_MARGIN.
        csf->set_w72dpi(static_cast<float>(w / 72.0));
        csf->set_h72dpi(static_cast<float>(h / 72.0));
        csf->set_margin(computePageMargin(doc, keyLoadFit.get_pageNumber()));
    }
    if (!displayChanged && !pageChanged) return 0;
    const int W = keyLoadFit.get_wDisplay(), H = keyLoadFit.get_hDisplay();
    // Orientation is judged by the full width, not by the one narrowed to 95 percent. A square
    // display counts as landscape.
    const bool portrait = wDisplayFull < H;
    const PAGE_MARGIN& m = csf->get_margin();
    const float fit =
        portrait ? getFitRatioPortrait(m, W, H, 1.0f) : getFitRatioLandscape(m, W, H, 1.0f);
    csf->set_fitRatio(fit);
    const float wFit = csf->get_w72dpi() * fit, hFit = csf->get_h72dpi() * fit;
    csf->set_wFit(wFit);
    csf->set_hFit(hFit);
    // Ratio of the exact size to its whole pixels: 600.5 gives 600.5 / 600. A size below one pixel
    // gives 0 instead of a division by zero.
    csf->set_scaleReal_X(truncated(wFit) != 0 ? wFit / static_cast<float>(truncated(wFit)) : 0.0f);
    csf->set_scaleReal_Y(truncated(hFit) != 0 ? hFit / static_cast<float>(truncated(hFit)) : 0.0f);
    const float lm = m.left * fit, rm = m.right * fit;
    // In landscape the top and bottom margins count as nothing, in step with getFitRatioLandscape,
    // which fits the full page height.
    const float tm = portrait ? m.top * fit : 0.0f, bm = portrait ? m.bottom * fit : 0.0f;
    float cw = wFit - (lm + rm);
    float ch = hFit - (tm + bm);
    if (cw < 0) cw = 0;
    if (ch < 0) ch = 0;
    // Half of the space left over: content 560 wide on a 600 display gives 20. Content larger than
    // the display gives a negative value, which is stored as 0.
    const float xCentering = static_cast<float>((wDisplayFull - cw) * 0.5);
    const float yCentering = static_cast<float>((H - ch) * 0.5);
    csf->set_xCentering(xCentering < 0 ? 0.0f : xCentering);
    csf->set_yCentering(yCentering < 0 ? 0.0f : yCentering);
    // Where the window starts on the fitted page. A left margin of 30 with centring 20 gives 10; a
    // margin of 5 gives -15, so the window starts 15 pixels before the page.
    csf->set_xcFit(lm - csf->get_xCentering());
    csf->set_ycFit(tm - csf->get_yCentering());
    if (!portrait) {
        // Content takes 95 percent of the total: a height of 1900 gives 2000. The total is not
        // allowed below the display height.
        const float total = static_cast<float>(ch / 0.95);
        csf->set_hTotalLS(total < H ? static_cast<float>(H) : total);
    }
    return 0;
}

void FoxitCachedRender::updateLoadFit(KeyLoadFit& key, CacheElemLoadFit* entry) {
    // Nothing is done without an entry, or when the entry is already the one cached for the
    // current key. Otherwise the fit is copied by value, so later changes to csf do not reach the
    // entry.
    if (entry == nullptr || cacheLoadFit.getLoadFit(keyLoadFit) == entry) return;
    keyLoadFit = key;
    if (!pageBorrowed) page = entry->get_page();
    *csf = *entry->get_csf();
}

void FoxitCachedRender::updateScale(float s) {
    scale = s;
    const float wFit = csf->get_wFit(), hFit = csf->get_hFit();
    css->set_wFitScaled(truncated(s * wFit));
    css->set_hFitScaled(truncated(s * hFit));
    // The fitted width cancels out, leaving scaled whole pixels over fitted whole pixels. With a
    // fitted width of 600.5 and s = 1.5 this is 900 / 600 = 1.5.
    css->set_scaleReal_X(wFit != 0 ? csf->get_scaleReal_X() * (css->get_wFitScaled() / wFit)
                                   : 0.0f);
    css->set_scaleReal_Y(hFit != 0 ? csf->get_scaleReal_Y() * (css->get_hFitScaled() / hFit)
                                   : 0.0f);
    css->set_lFitScaled(s * csf->get_lFit());
    css->set_tFitScaled(s * csf->get_tFit());
    css->set_xcFitScaled(s * csf->get_xcFit());
    css->set_ycFitScaled(s * csf->get_ycFit());
    // The window's corner on the scaled page at zero pan; setLTRBDisplay adds the pan to it.
    css->set_xPrePan(css->get_lFitScaled() + css->get_xcFitScaled());
    css->set_yPrePan(css->get_tFitScaled() + css->get_ycFitScaled());
}

int FoxitCachedRender::getPartitionNorM(float zoom) {
    // Written as a negation so that NaN also ends here. A zoom below 1 gives an empty grid, and
    // then no chunk is visited.
    if (!(zoom >= 1.0f)) return 0;
    if (zoom > kMaxGrid) zoom = kMaxGrid;
    // Two chunks per whole zoom step, more when the fit already enlarges the page: zoom 2.5 gives
    // 4, and a fit ratio of 1.5 makes it 6. Zoom is capped first so that the conversion to int
    // stays in range.
    int n = 2 * truncated(zoom);
    if (csf->get_fitRatio() > 1.0f) n = truncated(n * csf->get_fitRatio());
    return n < kMaxGrid ? n : kMaxGrid;
}

void FoxitCachedRender::precompNxM(std::vector<int>& lefts, std::vector<int>& tops,
                                   std::vector<int>& widths, std::vector<int>& heights, int columns,
                                   int rows) {
    auto even = [](std::vector<int>& starts, std::vector<int>& sizes, int n, float extent,
                   float origin) {
        starts.assign(static_cast<size_t>(n > 0 ? n : 0), 0);
        sizes.assign(static_cast<size_t>(n > 0 ? n : 0), 0);
        if (n <= 0) return;
        const float step = extent / n;
        float at = origin;
        for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
            starts[i] = truncated(at);
            at = at + step;
            // Sizes are differences of truncated starts, so neighbours meet without gap or
            // overlap. An extent of 10 in 4 parts starts at 0, 2, 5, 7 with sizes 2, 3, 2, 3.
            sizes[i] = truncated(at) - starts[i];
        }
    };
    even(tops, heights, rows, static_cast<float>(css->get_hFitScaled()), css->get_tFitScaled());
    even(lefts, widths, columns, static_cast<float>(css->get_wFitScaled()), css->get_lFitScaled());
}

void FoxitCachedRender::precompWHFixed(std::vector<int>& lefts, std::vector<int>& tops,
                                       std::vector<int>& widths, std::vector<int>& heights,
                                       int wFixed, int hFixed) {
    auto fixed = [](std::vector<int>& starts, std::vector<int>& sizes, int extent, int size,
                    int origin) {
        starts.clear();
        sizes.clear();
        if (size <= 0) return;
        // A last, smaller chunk takes the remainder: an extent of 250 with size 100 gives 100,
        // 100, 50. A size of zero or less leaves both lists empty.
        const int whole = extent / size, rest = extent - whole * size;
        for (int i = 0; i < whole + (rest > 0 ? 1 : 0); ++i) {
            starts.push_back(origin + i * size);
            sizes.push_back(i < whole ? size : rest);
        }
    };
    fixed(lefts, widths, css->get_wFitScaled(), wFixed, truncated(css->get_lFitScaled()));
    fixed(tops, heights, css->get_hFitScaled(), hFixed, truncated(css->get_tFitScaled()));
}

int FoxitCachedRender::traverseNxMOverlap(unsigned char* screen, int columns, int rows,
                                          FPDFEMB_RECT w, int contrast, bool render, bool store,
                                          bool copy, bool fromSource) {
    int total = 0;
    for (int j = 0; j < rows && j < static_cast<int>(tChunks.size()); ++j) {
        // Strict comparisons leave out chunks that merely touch the window: with a bottom edge at
        // 800, a chunk starting at 800 is skipped.
        if (!(tChunks[j] < w.bottom && tChunks[j] + hChunks[j] > w.top)) continue;
        for (int i = 0; i < columns && i < static_cast<int>(lChunks.size()); ++i) {
            if (!(lChunks[i] < w.right && lChunks[i] + wChunks[i] > w.left)) continue;
            // A failed chunk does not stop the walk, so the remaining visible chunks still reach
            // the screen.
            total |= traverseChunk(screen, lChunks[i], tChunks[j], wChunks[i], hChunks[j], contrast,
                                   render, store, copy, fromSource);
        }
    }
    if (total != 0) {
        pdfbridge::syslogError("traverseNxMOverlap",
                               "one or more unsuccessful traverseChunk results");
    }
    return total;
}

int FoxitCachedRender::traverseChunk(unsigned char* screen, int l, int t, int w, int h,
                                     int contrast, bool render, bool store, bool copy,
                                     bool fromSource) {
    static const char* const kTag = "traverseChunk";
    pdfreader_message(4, kTag, "traverseChunk wChunk = %d, hChunk = %d, lChunk = %d, tChunk = %d",
                      w, h, l, t);
    // Grid cells can be empty when the scaled page has fewer pixels than the grid has columns or
    // rows.
    if (w <= 0 || h <= 0) return 0;
    // The scaled size is part of the key, so a chunk made at another zoom with the same corner
    // does not match.
    const KeyChunk key(keyLoadFit, css->get_wFitScaled(), css->get_hFitScaled(), t, l);
    if (CacheElemChunk* hit = cacheChunk.getChunk(key)) {
        pdfreader_message(
            4, kTag,
            "traverseChunk: cacheMapChunk hit (lChunk = %d tChunk = %d) against cache "
            "size %d",
            l, t, cacheChunk.getCacheSizeChunkTotal());
        // Marks the chunk as recently used for the cache's choice of what to drop.
        updateTimeStamp(&hit->msStamp);
        if (render) hit->increment_refcount();
        if (copy && screen != nullptr)
            copyToScreen(screen, hit->get_chi()->get_bufChunk(), l, t, w, h);
        return 0;
    }
    pdfreader_message(4, kTag,
                      "traverseChunk: cacheMapChunk miss (lChunk = %d tChunk = %d) against cache "
                      "size %d",
                      l, t, cacheChunk.getCacheSizeChunkTotal());
    // Without render a miss is not an error: the chunk's area of the screen is left as it was.
    if (!render) return 0;
    // Room is made before the allocation, by the w * h bytes the new chunk needs.
    cacheChunk.dropLRULoopChunk(static_cast<long>(w) * h);
    auto* chunk = new ChunkImage(w, h, w * h);
    if (fromSource) {
        interp.PrecomputeVertical(t, h, srcM, tSrcChunks, hSrcChunks, srcRatioY);
        interp.PrecomputeHorizontal(l, w, srcN, lSrcChunks, wSrcChunks, srcRatioX);
        interp.InterpolateBilinear(chunk->get_bufChunk(), srcBuffers, wSrcChunks);
    } else {
        const int result = renderChunk(page, chunk->get_bufChunk(), l, t, w, h,
                                       css->get_wFitScaled(), css->get_hFitScaled());
        if (result != 0) {
            // The chunk still belongs to this method here, so a failed render must free it and
            // must not store it.
            delete chunk;
            return result;
        }
        ++chunksRendered;
        // Done before copying and storing, so a later hit can copy finished pixels straight to the
        // screen.
        translateContrastChunk(chunk, contrast);
    }
    if (copy && screen != nullptr) copyToScreen(screen, chunk->get_bufChunk(), l, t, w, h);
    if (!store) {
        delete chunk;
        return 0;
    }
    // From here the entry holds the chunk and this method no longer frees it.
    auto* entry = new CacheElemChunk(chunk, scaleIndex, truncated(css->get_xPrePan()),
                                     truncated(css->get_yPrePan()), 0);
    updateTimeStamp(&entry->msStamp);
    cacheChunk.addChunk(key, entry);
    pdfreader_message(4, kTag, "Stored the chunk");
    return 0;
}

void FoxitCachedRender::gatherSourceChunks() {
    srcScaleIndex = getScaleIndex(srcScale);
    // Output pixels per source pixel: scale 3 from a source scale of 1.5 gives 2.
    srcRatioX = srcRatioY = srcScale > 0 ? scale / srcScale : 1.0f;
    wSrcScaled = truncated(srcScale * csf->get_wFit());
    hSrcScaled = truncated(srcScale * csf->get_hFit());
    srcN = srcM = getPartitionNorM(srcScale);
    auto even = [](std::vector<int>& starts, std::vector<int>& sizes, int n, int extent) {
        starts.assign(static_cast<size_t>(n), 0);
        sizes.assign(static_cast<size_t>(n), 0);
        float at = 0;
        for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
            starts[i] = truncated(at);
            at += static_cast<float>(extent) / static_cast<float>(n);
            sizes[i] = truncated(at) - starts[i];
        }
    };
    even(tSrcChunks, hSrcChunks, srcM, hSrcScaled);
    even(lSrcChunks, wSrcChunks, srcN, wSrcScaled);
    traverseNxMGetBuffer(srcBuffers, srcN, srcM);
}

void FoxitCachedRender::traverseNxMGetBuffer(matrix<unsigned char*>& buffers, int columns,
                                             int rows) {
    buffers.resize(static_cast<size_t>(rows), static_cast<size_t>(columns));
    for (int j = 0; j < rows && j < static_cast<int>(tSrcChunks.size()); ++j) {
        for (int i = 0; i < columns && i < static_cast<int>(lSrcChunks.size()); ++i) {
            CacheElemChunk* entry = cacheChunk.getChunk(
                KeyChunk(keyLoadFit, wSrcScaled, hSrcScaled, tSrcChunks[j], lSrcChunks[i]));
            // These pointers are borrowed from cache entries. Null marks a chunk that is not
            // cached, which the interpolator paints in a flat grey.
            buffers[j][i] = entry != nullptr ? entry->get_chi()->get_bufChunk() : nullptr;
        }
    }
}

void FoxitCachedRender::copyToScreen(unsigned char* screen, unsigned char* pixels, int l, int t,
                                     int w, int h) {
    const int W = wDisplayFull, H = keyLoadFit.get_hDisplay();
    auto clampTo = [](int v, int hi) { return v < 0 ? 0 : v > hi ? (hi < 0 ? 0 : hi) : v; };
    // The chunk's corner relative to the window. With the window at 350, a chunk at 300 that is
    // 200 wide has dx = -50, so x runs from 0 to 150 and reading starts at lSrc = 50.
    const int dx = l - lDisplay, dy = t - tDisplay;
    // Nothing lands outside the screen buffer that setX11Params described.
    const int right = std::min(W, wScreen - xScreen), bottom = std::min(H, hScreen - yScreen);
    const int x0 = clampTo(dx, right), x1 = clampTo(dx + w, right);
    const int y0 = clampTo(dy, bottom), y1 = clampTo(dy + h, bottom);
    const int lSrc = lDisplay + x0 - l, tSrc = tDisplay + y0 - t;
    pdfreader_message(4, "copyToScreen",
                      "copyToScreen : lSrc = %d, tSrc = %d, wCopy = %d, hCopy = %d ", lSrc, tSrc,
                      x1 - x0, y1 - y0);
    if (x1 <= x0) return;
    for (int y = y0; y < y1; ++y) {
        // The two strides differ: wScreen for the caller's buffer, w for the chunk.
        std::memcpy(screen + static_cast<size_t>(yScreen + y) * wScreen + xScreen + x0,
                    pixels + static_cast<size_t>(tSrc + (y - y0)) * w + lSrc,
                    static_cast<size_t>(x1 - x0));
    }
}

void FoxitCachedRender::setLTRBDisplay() {
    lDisplay = truncated(css->get_xPrePan() + xPan);
    tDisplay = truncated(css->get_yPrePan() + yPan);
    rDisplay = lDisplay + keyLoadFit.get_wDisplay();
    bDisplay = tDisplay + keyLoadFit.get_hDisplay();
}

void FoxitCachedRender::LimitxyPan(int dx, int dy) {
    xPan += dx;
    // The bounds come from the last ZoomPanFrame: at 580 with a maximum of 600, a move of 50 stops
    // at 600. The window edges do not move until setLTRBDisplay runs.
    yPan += dy;
    if (xPan < 0) xPan = 0;
    if (xPan >= xPanMax) xPan = static_cast<float>(xPanMax);
    if (yPan < 0) yPan = 0;
    if (yPan >= yPanMax) yPan = static_cast<float>(yPanMax);
}

void FoxitCachedRender::discretizeScale(int steps, int count) {
    stepsPerOctave = steps;
    octaves = count;
    nScales = steps * count + 1;
    scales.assign(static_cast<size_t>(nScales), 0.0f);
    nByScale.assign(static_cast<size_t>(nScales), 0);
    mByScale.assign(static_cast<size_t>(nScales), 0);
    for (size_t i = 0; i < static_cast<size_t>(nScales); ++i) {
        // Step i is 2 to the power i / steps: with 4 steps the table runs 1, 1.19, 1.41, 1.68, 2
        // and onward.
        scales[i] =
            static_cast<float>(std::pow(2.0, static_cast<float>(i) / static_cast<float>(steps)));
        nByScale[i] = mByScale[i] = getPartitionNorM(scales[i]);
    }
}

int FoxitCachedRender::getScaleIndex(float zoom) {
    // The inverse of the table in discretizeScale, rounded to the nearest step. The result is not
    // limited to the table, so an index into scales must be clamped first, as ZoomPanFrame does.
    const float steps = stepsPerOctave * static_cast<float>(std::log2(static_cast<double>(zoom)));
    return static_cast<int>(std::round(steps));
}

void FoxitCachedRender::updateTimeStamp(uint64_t* stamp) {
    *stamp = ++useTick;
}

float FoxitCachedRender::GetMsecDiff(const timeval& from, const timeval& to) {
    // Seconds and microseconds are combined before scaling, so a smaller microsecond part needs no
    // borrow: 1.9 s to 2.1 s is 1000000 - 800000 = 200000, which gives 200 ms.
    const int64_t micros = (static_cast<int64_t>(to.tv_sec) - from.tv_sec) * 1000000 +
                           (static_cast<int64_t>(to.tv_usec) - from.tv_usec);
    return static_cast<float>(static_cast<double>(micros) * 0.001);
}

void FoxitCachedRender::initCache(int w, int h) {
    cacheChunk.initCacheChunk(w, h);
    cacheLoadFit.initCacheLoadFit();
}

void FoxitCachedRender::emptyCache() {
    cacheChunk.emptyCacheChunk(false);
    cacheLoadFit.emptyCacheLoadFit();
    // A borrowed handle is just forgotten; closing it is the document record's work.
    if (pageBorrowed) page = nullptr;
}

void FoxitCachedRender::stopPDFZoomDueToLowMemory(bool stop) {
    // Passing false withdraws a request that no render has picked up yet.
    zoomStopRequested = stop ? 1 : 0;
}
