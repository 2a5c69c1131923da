// Separable image scaling with 16-bit fixed-point filter weights.
#include "qz/images/ResampleFilter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <vector>

#include "qz/base/AtomicWorkList.h"
#include "qz/images/ResampleWeights.h"

namespace qz {

namespace {

using resample::FilterWeights;
using resample::WeightEntry;

// Scales an image one axis at a time: imageRescale checks its arguments, picks a kernel, filters
// the rows into a temporary image and then filters that image's columns into the destination. Each
// pass gets its coefficient table from computeWeights and splits its lines into FILTER_DATA jobs,
// which runJobs spreads over up to eight threads and joins before the next pass starts. The jobs
// share the table and the source read-only and write separate rows or columns, so they need no
// lock.
constexpr double kPi = 3.1415926536;

// One worker's share of a pass: rows (horizontal) or columns (vertical) [first, end).
struct FILTER_DATA {
    const FilterWeights* weights = nullptr;
    const uint8_t* src = nullptr;
    int srcWidth = 0;
    size_t srcStride = 0;
    uint8_t* dst = nullptr;
    int dstWidth = 0;
    int dstHeight = 0;
    size_t dstStride = 0;
    int srcChannels = 0;
    int dstChannels = 0;
    int firstLine = 0;
    int endLine = 0;
};

// Undoes the 1024 scale of the coefficients. The sums start at 512, half a unit, so the shift
// rounds to nearest: samples 10 and 11 weighted 512 each give 512 + 5120 + 5632 = 11264, and 11264
// >> 10 is 11. The clamp is needed because negative Lanczos weights can push a sum below 0 or
// above 255.
inline uint8_t clampSample(int32_t acc) {
    const int32_t v = acc >> 10;
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// One output sample over a fixed run of `Taps` source samples. Coefficients past an entry's
// last index are zero, so the run may cover them as long as it stays inside the row.
template <int Taps>
inline uint8_t filterGray(const int16_t* c, const uint8_t* s) {
    int32_t acc = 512;
    for (int k = 0; k < Taps; ++k) acc += c[k] * s[k];
    return clampSample(acc);
}

template <int Taps>
inline void filterRgba(const int16_t* c, const uint8_t* s, uint8_t* o) {
    int32_t acc[4] = {512, 512, 512, 512};
    for (int k = 0; k < Taps; ++k) {
        for (int ch = 0; ch < 4; ++ch) acc[ch] += c[k] * s[k * 4 + ch];
    }
    for (int ch = 0; ch < 4; ++ch) o[ch] = clampSample(acc[ch]);
}

// Any window: exactly the samples first … last.
inline void filterAny(const WeightEntry& e, const uint8_t* s, uint8_t* o, int ch) {
    const int n = e.last - e.first + 1;
    // One channel or else four: imageRescale lets no other count through.
    if (ch == 1) {
        int32_t acc = 512;
        for (int k = 0; k < n; ++k) acc += e.coefficients[k] * s[k];
        o[0] = clampSample(acc);
        return;
    }
    int32_t acc[4] = {512, 512, 512, 512};
    for (int k = 0; k < n; ++k) {
        for (int c = 0; c < 4; ++c) acc[c] += e.coefficients[k] * s[k * 4 + c];
    }
    for (int c = 0; c < 4; ++c) o[c] = clampSample(acc[c]);
}

template <int Taps>
void filterRowFixed(const FilterWeights& w, const uint8_t* in, uint8_t* out, int srcWidth,
                    int dstWidth, int ch) {
    for (int x = 0; x < dstWidth; ++x) {
        const WeightEntry& e = w.entries[static_cast<size_t>(x)];
        const uint8_t* s = in + static_cast<size_t>(e.first) * ch;
        uint8_t* o = out + static_cast<size_t>(x) * ch;
        // Near the right edge a full run would read past the row. With srcWidth 10 and 4 taps, an
        // entry starting at 8 would touch samples 10 and 11, so filterAny takes just 8 and 9.
        if (e.first + Taps > srcWidth) {
            filterAny(e, s, o, ch);
        } else if (ch == 1) {
            o[0] = filterGray<Taps>(e.coefficients, s);
        } else {
            filterRgba<Taps>(e.coefficients, s, o);
        }
    }
}

// Horizontal pass over rows [firstLine, endLine): every channel rounds to nearest.
void resampleRows(FILTER_DATA* job) {
    const FilterWeights& w = *job->weights;
    const int ch = job->srcChannels;
    for (int r = job->firstLine; r < job->endLine; ++r) {
        const uint8_t* in = job->src + static_cast<size_t>(r) * job->srcStride;
        uint8_t* out = job->dst + static_cast<size_t>(r) * job->dstStride;
        // The tables with 4 or 8 taps store that many coefficients per entry, which the
        // fixed-length loops depend on; a table with 0 taps has a window of its own size and goes
        // through filterAny.
        if (w.taps == 4) {
            filterRowFixed<4>(w, in, out, job->srcWidth, job->dstWidth, ch);
        } else if (w.taps == 8) {
            filterRowFixed<8>(w, in, out, job->srcWidth, job->dstWidth, ch);
        } else {
            for (int x = 0; x < job->dstWidth; ++x) {
                const WeightEntry& e = w.entries[static_cast<size_t>(x)];
                filterAny(e, in + static_cast<size_t>(e.first) * ch,
                          out + static_cast<size_t>(x) * ch, ch);
            }
        }
    }
}

// Vertical pass over columns [firstLine, endLine). Works row by row over the column range so
// that source rows are read sequentially.
void resampleColumns(FILTER_DATA* job) {
    const FilterWeights& w = *job->weights;
    const int ch = job->srcChannels;
    // Counts bytes, not pixels: the channels of a row are filtered as independent neighbouring
    // columns.
    const size_t span = static_cast<size_t>(job->endLine - job->firstLine) * ch;
    if (span == 0) return;
    std::vector<int32_t> acc(span);
    const size_t offset = static_cast<size_t>(job->firstLine) * ch;
    for (int y = 0; y < job->dstHeight; ++y) {
        const WeightEntry& e = w.entries[static_cast<size_t>(y)];
        // The accumulators are reused for each output row, so they must go back to the rounding
        // half before summing starts.
        std::fill(acc.begin(), acc.end(), 512);
        for (int k = 0; k <= e.last - e.first; ++k) {
            const int32_t c = e.coefficients[k];
            if (c == 0) continue;
            const uint8_t* s = job->src + static_cast<size_t>(e.first + k) * job->srcStride + offset;
            int32_t* a = acc.data();
            for (size_t i = 0; i < span; ++i) a[i] += c * s[i];
        }
        uint8_t* out = job->dst + static_cast<size_t>(y) * job->dstStride + offset;
        for (size_t i = 0; i < span; ++i) out[i] = clampSample(acc[i]);
    }
}

// A reported 0 means the number of processors is unknown, and the work then stays in one job.
unsigned workerCount() {
    const unsigned reported = hardwareConcurrency();
    return std::min(reported == 0 ? 1u : reported, 8u);
}

// Runs `worker` over the jobs: the first on this thread's pool like the others, all joined.
void runJobs(std::vector<FILTER_DATA>& jobs, void (*worker)(FILTER_DATA*)) {
    std::vector<std::thread> threads;
    // With the space reserved, emplace_back never has to grow the vector while threads are
    // running. An exception other than system_error would leave this function with unjoined
    // threads, and their destructors would end the process. Each thread holds a pointer into
    // `jobs`, so that vector must not change before the joins.
    threads.reserve(jobs.size());
    try {
        for (FILTER_DATA& job : jobs) threads.emplace_back(worker, &job);
    } catch (const std::system_error&) {
        // Could not start every thread: the jobs not started run here.
        for (size_t i = threads.size(); i < jobs.size(); ++i) worker(&jobs[i]);
    }
    for (std::thread& t : threads) t.join();
}

bool filterHorizontal(const FilterKernel& kernel, const uint8_t* src, int srcWidth, int rows,
                      size_t srcStride, uint8_t* dst, int dstWidth, size_t dstStride,
                      int channels) {
    FilterWeights weights;
    if (!resample::computeWeights(weights, kernel, dstWidth, srcWidth)) return false;
    FILTER_DATA base{&weights, src,       srcWidth, srcStride, dst, dstWidth, rows,
                     dstStride, channels, channels, 0,         0};
    const int n = static_cast<int>(workerCount());
    // Always more than rows / n, so n jobs cover every row. For 100 rows and 8 workers k is 108 /
    // 8 = 13: seven jobs take 13 rows and the last takes 9. With fewer rows than workers k is 1
    // and a single job does them all.
    const int k = (rows + n) / n;
    std::vector<FILTER_DATA> jobs;
    if (k <= 1) {
        base.endLine = rows;
        jobs.push_back(base);
    } else {
        int next = 0;
        for (int i = 0; i < n; ++i) {
            FILTER_DATA job = base;
            job.firstLine = next;
            // Once the rows are used up, the remaining jobs get an empty range and do nothing.
            job.endLine = next + std::min(rows - next, k);
            next = job.endLine;
            jobs.push_back(job);
        }
    }
    runJobs(jobs, resampleRows);
    return true;
}

void filterVertical(const FilterKernel& kernel, const uint8_t* src, int width, int srcHeight,
                    size_t srcStride, uint8_t* dst, int dstHeight, size_t dstStride,
                    int channels) {
    FilterWeights weights;
    // On failure the destination has not been touched yet.
    if (!resample::computeWeights(weights, kernel, dstHeight, srcHeight)) return;
    FILTER_DATA base{&weights, src,       width,    srcStride, dst, width, dstHeight,
                     dstStride, channels, channels, 0,         0};
    const int n = static_cast<int>(workerCount());
    std::vector<FILTER_DATA> jobs;
    if (width <= 8 * n) {
        base.endLine = width;
        jobs.push_back(base);
    } else {
        // Rounds the share up to a multiple of 8 columns. For width 1000 and 8 workers, 1008 / 8 =
        // 126 becomes 128, so seven jobs take 128 columns and the last takes 104.
        const int k = ((width + n) / n + 7) & ~7;
        int next = 0;
        for (int i = 0; i < n; ++i) {
            FILTER_DATA job = base;
            job.firstLine = next;
            job.endLine = next + std::min(width - next, k);
            next = job.endLine;
            jobs.push_back(job);
        }
    }
    runJobs(jobs, resampleColumns);
}

// stampMark indexes this as [row][column], so it needs 16 strings of 16 characters.
constexpr const char* kMarkPattern[16] = {
    "#.############.#", "................", "#.######.......#", "#.######.......#",
    "#.######.......#", "#.######.......#", "#.######.......#", "#.######.......#",
    "#.......######.#", "#.......######.#", "#.......######.#", "#.......######.#",
    "#.......######.#", "#.......######.#", "................", "#.############.#",
};

void stampMark(uint8_t* dst, int width, int height, size_t stride, int channels) {
    // The mark covers rows and columns 64 to 79, so an image smaller than 80 either way gets none.
    if (width < 80 || height < 80) return;
    for (int r = 0; r < 16; ++r) {
        uint8_t* row = dst + static_cast<size_t>(64 + r) * stride;
        for (int c = 0; c < 16; ++c) {
            uint8_t* px = row + static_cast<size_t>(64 + c) * channels;
            // Sets the first channel to full or zero. With four channels the next two become 0 and
            // the last 0xFF, which makes the mark opaque over whatever was there.
            px[0] = kMarkPattern[r][c] == '#' ? 0xFF : 0;
            if (channels > 2) px[1] = px[2] = 0;
            if (channels == 4) px[3] = 0xFF;
        }
    }
}

}  // namespace

// Peaks at `support`, not at 1; with the support of 1 used here the two agree, and x = 0.25 gives
// 0.75.
double triangleKernel(double support, double x) {
    const double t = std::fabs(x);
    return t < support ? support - t : 0.0;
}

double lanczosKernel(double a, double x) {
    const double t = std::fabs(x);
    if (t >= a) return 0.0;
    auto sinc = [](double u) { return u == 0.0 ? 1.0 : std::sin(kPi * u) / (kPi * u); };
    return sinc(t) * sinc(t / a);
}

void ResampleFilter::imageRescale(const uint8_t* src, int srcWidth, int srcHeight, int srcStride,
                                  uint8_t* dst, int dstWidth, int dstHeight, int dstStride,
                                  bool lanczos, int srcChannels, int dstChannels, bool mark) {
    if (src == nullptr || dst == nullptr || srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0 ||
        dstHeight <= 0) {
        return;
    }
    if (!((srcChannels == 1 && dstChannels == 1) || (srcChannels == 4 && dstChannels == 4))) return;
    if (srcStride <= 0 || dstStride <= 0) return;

    FilterKernel kernel;
    if (lanczos) {
        const double ratio = static_cast<double>(dstWidth) / srcWidth;
        // Lanczos reaches 2 samples each way at full size, hence 4 taps, and twice as far at half
        // size, hence 8. Shrinking 1000 to 500 has ratio 0.5 and takes 8; 1000 to 300 has 0.3 and
        // takes 0, so the window follows the scale. The ratio comes from the widths, and the
        // kernel serves both passes.
        kernel = {2.0, lanczosKernel, ratio >= 0.9 ? 4 : (ratio >= 0.4 ? 8 : 0)};
    } else {
        kernel = {1.0, triangleKernel, 0};
    }
    const int channels = srcChannels;
    // With equal widths the columns are filtered straight from the source, without a temporary
    // image.
    if (srcWidth == dstWidth) {
        filterVertical(kernel, src, dstWidth, srcHeight, static_cast<size_t>(srcStride), dst,
                       dstHeight, static_cast<size_t>(dstStride), channels);
    } else {
        // The temporary has the new width but still the source height. Its rows are padded to a
        // multiple of 8 bytes: 101 grey pixels take 104.
        const size_t tempStride = (static_cast<size_t>(dstWidth) * channels + 7) & ~size_t{7};
        uint8_t* temp = static_cast<uint8_t*>(std::malloc(tempStride * static_cast<size_t>(srcHeight)));
        if (temp == nullptr) return;
        // Without horizontal weights the temporary holds nothing: the destination is left alone.
        if (filterHorizontal(kernel, src, srcWidth, srcHeight, static_cast<size_t>(srcStride),
                             temp, dstWidth, tempStride, channels))
            filterVertical(kernel, temp, dstWidth, srcHeight, tempStride, dst, dstHeight,
                       static_cast<size_t>(dstStride), channels);
        std::free(temp);
    }
    if (mark) stampMark(dst, dstWidth, dstHeight, static_cast<size_t>(dstStride), dstChannels);
}

}  // namespace qz
