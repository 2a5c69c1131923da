// Drawing a text page of a PDF at 300 dpi in gray through the renderer's PDF pages, against
// mutool draw drawing the same page with the same library in its own process (its own timing
// of each page, without start-up and parsing).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <string>

#include "qz/pdf/PDFDoc.h"
#include "qzio/InputStreams.h"
#include "tests/PdfTestSupport.h"

namespace {

constexpr float kPdfBenchScale = 300.0f / 72.0f;

const std::vector<unsigned char>& benchPdf() {
    static const std::vector<unsigned char> bytes =
        pdftest::makePdf({{612, 792, pdftest::drawTextPage}});
    return bytes;
}

void BM_RendererPdfPage300dpi(benchmark::State& state) {
    pdftest::useEngineStandin();
    const auto& bytes = benchPdf();
    std::shared_ptr<qz::PDFDoc> doc =
        qz::PDFDoc::create(std::make_shared<qzio::__SimpleIStream_Buffer>(
            bytes.data(), static_cast<unsigned>(bytes.size()), false));
    std::shared_ptr<qz::PDFPage> page = doc->getPage(0, doc);
    qz::ImageParams params;
    params.scale = kPdfBenchScale;
    for (auto _ : state) {
        auto image = page->render(params, page, 3, nullptr);
        benchmark::DoNotOptimize(image.get());
    }
}
BENCHMARK(BM_RendererPdfPage300dpi)->Unit(benchmark::kMillisecond);

// mutool draws page 1 as many times as asked in one process and times each drawing (writing
// a PGM to /dev/null as well); the first, which warms its caches, is left out.
void BM_MutoolDraw300dpi(benchmark::State& state) {
    const std::string file = "/tmp/qz-pdf-bench.pdf";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(benchPdf().data()),
               static_cast<std::streamsize>(benchPdf().size()));
    const std::regex pageTime("page [^\\n]* 1 ([0-9]+)ms");
    for (auto _ : state) {
        std::string pages = "1";
        for (int i = 1; i < 10; ++i) pages += ",1";
        std::string command =
            "mutool draw -st -r 300 -c gray -F pgm -o /dev/null " + file + " " + pages + " 2>&1";
        FILE* out = popen(command.c_str(), "r");
        std::string text;
        char buffer[512];
        while (out && fgets(buffer, sizeof buffer, out)) text += buffer;
        if (out) pclose(out);
        double total = 0;
        int timed = 0;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), pageTime);
             it != std::sregex_iterator(); ++it) {
            if (timed++ > 0) total += std::stod((*it)[1]);
        }
        if (timed < 2) {
            state.SkipWithError(("mutool draw gave no timing: " + text).c_str());
            break;
        }
        state.SetIterationTime(total / (timed - 1) / 1000.0);
    }
    std::remove(file.c_str());
}
BENCHMARK(BM_MutoolDraw300dpi)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
