// MuPDF parsing and laying out a story in one process: a small script of ours run by
// `mutool run` (a separate program; MuPDF is never linked) opens the EPUB, lays it out at the
// page size and font size and counts its pages, timing that inside the script so that
// mutool's start-up stays out of the figure. The benchmarks report the script's own time.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "qz/render/document/bench/MutoolStory.h"

namespace mutoolrun {

// Arguments: the EPUB, the page width and height and the font size in points, the passes.
// Prints the pages of the last pass and the milliseconds all passes took.
inline constexpr char kLayoutScript[] = R"js(
var path = scriptArgs[0];
var width = parseFloat(scriptArgs[1]);
var height = parseFloat(scriptArgs[2]);
var em = parseFloat(scriptArgs[3]);
var passes = parseInt(scriptArgs[4]);
var pages = 0;
var start = Date.now();
for (var i = 0; i < passes; ++i) {
    var doc = new Document(path);
    doc.layout(width, height, em);
    pages = doc.countPages();
}
var elapsed = Date.now() - start;
print(pages + " " + elapsed);
)js";

// One run of the script: the pages laid out and the milliseconds they took.
struct LayoutRun {
    int pages = -1;
    double milliseconds = 0;
};

// Writes the script into the folder; its path, or empty.
inline std::string writeLayoutScript(const std::string& dir) {
    const std::string path = dir + "/layout.js";
    std::ofstream out(path, std::ios::binary);
    out << kLayoutScript;
    return out ? path : std::string();
}

// `mutool run` of the script over the EPUB at the page size (pixels at the resolution) and font
// size, for that many passes; pages -1 when it failed.
inline LayoutRun runLayout(const std::string& script, const std::string& epub, int width,
                           int height, int dpi, double fontPoints, int passes) {
    LayoutRun run;
    const std::string output = script + ".out";
    if (!mutoolstory::runProgram({"mutool", "run", script, epub, mutoolstory::pointsOf(width, dpi),
                                  mutoolstory::pointsOf(height, dpi), std::to_string(fontPoints),
                                  std::to_string(passes)},
                                 output)) {
        return run;
    }
    std::ifstream in(output);
    int pages = -1;
    double milliseconds = 0;
    if (in >> pages >> milliseconds && pages > 0) {
        run.pages = pages;
        run.milliseconds = milliseconds;
    }
    std::remove(output.c_str());
    return run;
}

// Times the script's passes by its own clock: one pass a benchmark run, reported as the
// pages, milliseconds a page and pages a second of manual time.
inline void timeLayout(benchmark::State& state, const std::string& script, const std::string& epub,
                       int width, int height, int dpi, double fontPoints) {
    int pages = 0;
    double seconds = 0;
    for (auto _ : state) {
        const LayoutRun run = runLayout(script, epub, width, height, dpi, fontPoints, 1);
        if (run.pages <= 0) {
            state.SkipWithError("mutool run failed (is mupdf-tools installed?)");
            return;
        }
        pages = run.pages;
        seconds += run.milliseconds / 1000.0;
        state.SetIterationTime(run.milliseconds / 1000.0);
    }
    mutoolstory::reportPerPage(state, pages, seconds);
}

}  // namespace mutoolrun
