// Laying out and drawing every page of a story through the renderer's public interface (a
// fresh document renderer per run, so each page is laid out and drawn once), beside MuPDF's
// `mutool draw` laying out and drawing the same paragraphs written as an EPUB (a separate
// program; its start-up is inside its time). Both draw 600 × 800 pages at 167 dpi with 10-point
// text between the same margins; each reports its page count and its time per page.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "qz/fonts/FontSetup.h"
#include "qz/render/document/ContainerFactory.h"
#include "qz/render/document/DocumentRender.h"
#include "qz/render/document/tests/PaginationStory.h"
#include "qz/render/session/ExperienceSettings.h"
#include "qz/render/session/IDocument.h"
#include "qz/render/session/LayoutSettings.h"
#include "qz/render/session/RenderSettings.h"
#include "qz/render/session/Session.h"
#include "qz/render/session/SessionResult.h"
#include "qz/render/text/TextContent.h"
#include "qzsdk/IDigitalBook.h"
#include "storage/BookFactory.h"

extern char** environ;

namespace {

constexpr int kParagraphs = 240;
constexpr int kWidth = 600;
constexpr int kHeight = 800;
constexpr int kDpi = 167;
constexpr double kFontPoints = 10.0;
constexpr double kSidePoints = 24.0;
constexpr double kTopPoints = 30.0;
constexpr double kBottomPoints = 36.0;

qz::Container* makeStoryText(const std::shared_ptr<const qz::RenderPropertyList>& style) {
    return new qz::TextContent(style);
}

// The session, the device fonts and the story written as a book and as an EPUB, once for the
// program.
struct Story {
    std::string dir;
    qz::IDocument* document = nullptr;
    std::string epub;

    Story() {
        qz::Session::initialize(qz::SessionSettings());
        qz::fontaccess::FontSetup::addFontDir(QZ_DEVICE_FONT_DIR);
        qz::fontaccess::FontSetup::updateFontCache();
        qz::fontaccess::FontSetup::setDefaultFont(qz::fontaccess::FamilyName(9));
        qz::ContainerFactory::unregisterCreator(qzsdk::qzSymbol("text"));
        qz::ContainerFactory::registerCreator(qzsdk::qzSymbol("text"), makeStoryText);
        char pattern[] = "/tmp/pagedrawbenchXXXXXX";
        if (mkdtemp(pattern) == nullptr) return;
        dir = pattern;
        const std::vector<std::string> paragraphs = pagetest::generatedStory(kParagraphs);
        std::ofstream(dir + "/book.txt", std::ios::binary) << pagetest::storyBookText(paragraphs);
        std::shared_ptr<qzsdk::IDigitalBook> book;
        if (qzsdk::BookFactory::getBook((dir + "/book.txt").c_str(), book) != 0 || !book) return;
        if (qz::Session::openDocument(book, &document) != qz::SessionResult::Success) {
            document = nullptr;
        }
        epub = dir + "/story.epub";
        if (!writeEpub(epub, paragraphs)) epub.clear();
    }
    ~Story() {
        if (document != nullptr) document->release();
        qz::ContainerFactory::unregisterCreator(qzsdk::qzSymbol("text"));
        qz::Session::terminate();
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }

    static bool writeEpub(const std::string& path, const std::vector<std::string>& paragraphs);
};

Story& story() {
    static Story s;
    return s;
}

// An EPUB is a zip archive whose first entry is the uncompressed "mimetype"; every entry here
// is stored uncompressed.
class StoredZip {
  public:
    void add(const std::string& name, const std::string& data) {
        const uint32_t crc = crc32(data);
        const uint32_t offset = static_cast<uint32_t>(body_.size());
        header(body_, 0x04034b50, name, data, crc, false, 0);
        body_ += name;
        body_ += data;
        header(directory_, 0x02014b50, name, data, crc, true, offset);
        directory_ += name;
        ++count_;
    }
    std::string finish() const {
        std::string end;
        put32(end, 0x06054b50);
        put16(end, 0);
        put16(end, 0);
        put16(end, count_);
        put16(end, count_);
        put32(end, static_cast<uint32_t>(directory_.size()));
        put32(end, static_cast<uint32_t>(body_.size()));
        put16(end, 0);
        return body_ + directory_ + end;
    }

  private:
    static void put16(std::string& out, uint32_t v) {
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>((v >> 8) & 0xFF);
    }
    static void put32(std::string& out, uint32_t v) {
        put16(out, v & 0xFFFF);
        put16(out, v >> 16);
    }
    static uint32_t crc32(const std::string& data) {
        uint32_t crc = 0xFFFFFFFFu;
        for (unsigned char byte : data) {
            crc ^= byte;
            for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    }
    static void header(std::string& out, uint32_t signature, const std::string& name,
                       const std::string& data, uint32_t crc, bool central, uint32_t offset) {
        put32(out, signature);
        if (central) put16(out, 20);  // made by
        put16(out, 20);               // needed to extract
        put16(out, 0);                // flags
        put16(out, 0);                // stored
        put16(out, 0);                // time
        put16(out, 0x21);             // date: 1980-01-01
        put32(out, crc);
        put32(out, static_cast<uint32_t>(data.size()));
        put32(out, static_cast<uint32_t>(data.size()));
        put16(out, static_cast<uint32_t>(name.size()));
        put16(out, 0);  // extra
        if (!central) return;
        put16(out, 0);  // comment
        put16(out, 0);  // disk
        put16(out, 0);  // internal attributes
        put32(out, 0);  // external attributes
        put32(out, offset);
    }

    std::string body_;
    std::string directory_;
    uint32_t count_ = 0;
};

bool Story::writeEpub(const std::string& path, const std::vector<std::string>& paragraphs) {
    std::ostringstream chapter;
    chapter << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>Story</title>"
               "<style>@page { margin: "
            << kTopPoints << "pt " << kSidePoints << "pt " << kBottomPoints << "pt " << kSidePoints
            << "pt } body { margin: 0 } p { margin: 0 }</style></head><body>\n";
    for (const std::string& p : paragraphs) chapter << "<p>" << p << "</p>\n";
    chapter << "</body></html>\n";
    StoredZip zip;
    zip.add("mimetype", "application/epub+zip");
    zip.add("META-INF/container.xml",
            "<?xml version=\"1.0\"?>\n<container version=\"1.0\" "
            "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>"
            "<rootfile full-path=\"content.opf\" media-type=\"application/oebps-package+xml\"/>"
            "</rootfiles></container>\n");
    zip.add("content.opf",
            "<?xml version=\"1.0\"?>\n<package xmlns=\"http://www.idpf.org/2007/opf\" "
            "version=\"2.0\" unique-identifier=\"id\"><metadata "
            "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Story</dc:title>"
            "<dc:identifier id=\"id\">story</dc:identifier><dc:language>en</dc:language>"
            "</metadata><manifest><item id=\"c1\" href=\"c1.xhtml\" "
            "media-type=\"application/xhtml+xml\"/></manifest><spine><itemref idref=\"c1\"/>"
            "</spine></package>\n");
    zip.add("c1.xhtml", chapter.str());
    std::ofstream out(path, std::ios::binary);
    out << zip.finish();
    return static_cast<bool>(out);
}

qz::LayoutSettings storyLayout() {
    qz::LayoutSettings layout;
    layout.pageWidth.assign(kWidth);
    layout.pageHeight.assign(kHeight);
    layout.dpi = kDpi;
    layout.fontSize.assign(kFontPoints, qz::SettingUnit::Points);
    layout.setMargin(qz::Margin::Left, kSidePoints, qz::SettingUnit::Points);
    layout.setMargin(qz::Margin::Right, kSidePoints, qz::SettingUnit::Points);
    layout.setMargin(qz::Margin::Top, kTopPoints, qz::SettingUnit::Points);
    layout.setMargin(qz::Margin::Bottom, kBottomPoints, qz::SettingUnit::Points);
    return layout;
}

// Every page laid out and drawn once; the number of pages, or -1.
int layOutAndDrawEveryPage(qz::IDocument& document) {
    qz::DocumentRender* renderer = nullptr;
    if (document.createDocumentRender(storyLayout(), qz::RenderSettings(), qz::ExperienceSettings(),
                                      &renderer) != qz::SessionResult::Success ||
        renderer == nullptr) {
        return -1;
    }
    int pages = -1;
    if (renderer->ensureCanvas(qz::kBufferRGB24, kWidth, kHeight) && renderer->goToFirstPage()) {
        pages = 0;
        do {
            renderer->getCanvas()->fillWithColor(1.0f, 1.0f, 1.0f, 1.0f);
            if (renderer->renderPage(qz::RenderSettings()) != qz::SessionResult::Success) break;
            ++pages;
        } while (renderer->goToNextPage(true, false));
    }
    document.destroyDocumentRender(renderer);
    return pages;
}

void BM_LayOutAndDrawEveryPage(benchmark::State& state) {
    Story& s = story();
    if (s.document == nullptr) {
        state.SkipWithError("the story could not be opened as a document");
        return;
    }
    int pages = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        pages = layOutAndDrawEveryPage(*s.document);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (pages <= 0) {
            state.SkipWithError("no page was drawn");
            return;
        }
    }
    state.counters["pages"] = pages;
    state.counters["ms_per_page"] =
        seconds * 1000.0 / (static_cast<double>(pages) * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_LayOutAndDrawEveryPage)->Unit(benchmark::kMillisecond);

// Runs the program with the arguments, its error output dropped, and waits; whether it ended
// with 0.
bool runProgram(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string pointsOf(int pixels) {
    return std::to_string(static_cast<double>(pixels) * 72.0 / kDpi);
}

// mutool's EPUB layout takes the page size and font size in points.
std::vector<std::string> mutoolDraw(const std::string& epub, const std::string& output) {
    return {"mutool",
            "draw",
            "-q",
            "-r",
            std::to_string(kDpi),
            "-W",
            pointsOf(kWidth),
            "-H",
            pointsOf(kHeight),
            "-S",
            std::to_string(kFontPoints),
            "-c",
            "rgb",
            "-o",
            output,
            epub};
}

// The pages mutool makes of the EPUB, counted from one run that writes them; -1 on failure.
int mutoolPageCount(const Story& s) {
    const std::string folder = s.dir + "/mutool";
    std::filesystem::create_directories(folder);
    if (!runProgram(mutoolDraw(s.epub, folder + "/page-%d.pnm"))) return -1;
    int pages = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        (void)entry;
        ++pages;
    }
    std::filesystem::remove_all(folder);
    return pages;
}

void BM_MutoolLaysOutAndDrawsEveryPage(benchmark::State& state) {
    Story& s = story();
    static const int pages = s.epub.empty() ? -1 : mutoolPageCount(s);
    if (pages <= 0) {
        state.SkipWithError("mutool could not draw the EPUB (is mupdf-tools installed?)");
        return;
    }
    const std::vector<std::string> run = mutoolDraw(s.epub, "/dev/null");
    std::vector<std::string> pnm = run;
    pnm.insert(pnm.end() - 3, {"-F", "pnm"});
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!runProgram(pnm)) {
            state.SkipWithError("mutool failed");
            return;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["pages"] = pages;
    state.counters["ms_per_page"] =
        seconds * 1000.0 / (static_cast<double>(pages) * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_MutoolLaysOutAndDrawsEveryPage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
