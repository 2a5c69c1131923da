// A full page rendered through the bridge against `mutool draw -c gray` drawing the same page at
// the same size: one process run on each side (this program run with --render-once renders the
// page through the bridge and exits), and the bridge's render alone in this process.
#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "pdf_fixtures.h"
#include "pdfbridge.h"

// Compares the cost of a page render with and without process start-up, all on one PDF that is
// drawn on first use and then reused. The program plays two parts: main either renders a page once
// and exits, or runs the benchmarks. The first part exists so that the second can spawn this same
// binary. Both process benchmarks go through runProcess, so they pay the same spawn and wait cost,
// and a child reports failure through its exit status.
extern char** environ;

namespace {

// Twice the page's 536 x 724 points on both axes, so the page fills the image without any change
// of shape.
constexpr int kWidth = 1072;
constexpr int kHeight = 1448;

// A full-bleed page (no white margins) of text and shapes, 536 x 724 points.
const std::string& benchPdf() {
    // The static is set once, and callers fetch the path before their timing loops, so drawing the
    // PDF is not measured.
    static const std::string path = [] {
        const std::string file = pdftest::tempDir() + "/bench.pdf";
        cairo_surface_t* surface = cairo_pdf_surface_create(file.c_str(), 536, 724);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 0.9, 0.9, 0.9);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_select_font_face(cr, "DejaVu Serif", CAIRO_FONT_SLANT_NORMAL,
                               CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 10);
        for (int line = 0; line < 60; ++line) {
            // Baselines run from 30 to 30 + 59 * 11 = 679, which stays inside the 724 point
            // height.
            cairo_move_to(cr, 30, 30 + line * 11);
            cairo_show_text(cr,
                            "The quick brown fox jumps over the lazy dog, and again, and again.");
        }
        cairo_arc(cr, 400, 600, 80, 0, 6.28);
        cairo_stroke(cr);
        cairo_destroy(cr);
        // Destroying the surface finishes the PDF on disk, so it has to come before the path is
        // handed out.
        cairo_surface_destroy(surface);
        return file;
    }();
    return path;
}

std::string g_self;

int renderOnce(const char* path) {
    long ref = 0;
    if (openPDFFile(path, "", &ref) != 0) return 1;
    PAGE_IMAGE image{};
    // The result is held until the image and document are released, then turned into the exit
    // status that runProcess checks.
    const int result = renderPage(ref, 0, kWidth, kHeight, 1.0f, false, &image);
    disposeImage(ref, &image);
    closePDFFile(ref);
    return result == 0 ? 0 : 1;
}

void runProcess(benchmark::State& state, const char* const* argv) {
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
        state.SkipWithError("cannot start the program");
        return;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // WEXITSTATUS means something only after a normal exit, so a child killed by a signal is
    // caught by the first test.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("the run failed");
}

void BM_BridgeProcessRun(benchmark::State& state) {
    const std::string& path = benchPdf();
    const char* argv[] = {g_self.c_str(), "--render-once", path.c_str(), nullptr};
    for (auto _ : state) runProcess(state, argv);
}
BENCHMARK(BM_BridgeProcessRun)->Unit(benchmark::kMillisecond);

void BM_BridgeFullPage(benchmark::State& state) {
    const std::string& path = benchPdf();
    for (auto _ : state) {
        long ref = 0;
        if (openPDFFile(path.c_str(), "", &ref) != 0) state.SkipWithError("open failed");
        PAGE_IMAGE image{};
        if (renderPage(ref, 0, kWidth, kHeight, 1.0f, false, &image) != 0) {
            state.SkipWithError("render failed");
        }
        benchmark::DoNotOptimize(image.buffer);
        disposeImage(ref, &image);
        closePDFFile(ref);
    }
}
BENCHMARK(BM_BridgeFullPage)->Unit(benchmark::kMillisecond);

void BM_MutoolDrawGray(benchmark::State& state) {
    const std::string& path = benchPdf();
    const std::string out = path + ".pgm";
    const std::string w = std::to_string(kWidth), h = std::to_string(kHeight);
    // mutool counts pages from 1, so "1" here is the page the bridge calls 0.
    const char* argv[] = {"mutool", "draw",    "-q", "-c",        "gray",       "-w", w.c_str(),
                          "-h",     h.c_str(), "-o", out.c_str(), path.c_str(), "1",  nullptr};
    for (auto _ : state) runProcess(state, argv);
}
BENCHMARK(BM_MutoolDrawGray)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--render-once") == 0) return renderOnce(argv[2]);
    // If readlink fails, this path still works, because the spawned child resolves it to the
    // program it was started from.
    g_self = "/proc/self/exe";
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    // readlink adds no terminator, so the length it returns sets the end of the string.
    if (n > 0) g_self.assign(self, static_cast<size_t>(n));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
