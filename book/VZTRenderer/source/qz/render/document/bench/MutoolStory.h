// What the benchmarks that measure beside MuPDF share: the story opened as a document and
// written as a small EPUB (a zip archive of stored entries), the layout settings of its pages,
// running a separate program, the arguments of `mutool draw` for a page size, resolution and
// font size, and timing passes over pages.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "qz/base/SessionResult.h"
#include "qz/fonts/FontSetup.h"
#include "qz/render/document/tests/PaginationStory.h"
#include "qz/render/layout/ContainerFactory.h"
#include "qz/render/layout/IDocument.h"
#include "qz/render/session/Session.h"
#include "qz/render/settings/ExperienceSettings.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/text/TextContent.h"
#include "qz/render/text/bench/ProseText.h"
#include "qzsdk/IDigitalBook.h"
#include "storage/BookFactory.h"

extern char** environ;

namespace mutoolstory {

// Our pages' line pitch, in ems of the text, at 10 points and 167 dpi (30 px). mutool's pages
// given it, justified as ours, hold the same lines a page as ours.
inline constexpr double kOurLineHeightEm = 1.2935;

// The page's margins in points.
struct Margins {
    double top = 0;
    double side = 0;
    double bottom = 0;
};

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

// The paragraphs as one chapter of an EPUB, between the margins; with a line pitch (in ems) the
// lines are set that far apart and justified, else as the reader sets them. Whether it was
// written.
inline bool writeEpub(const std::string& path, const std::vector<std::string>& paragraphs,
                      const Margins& margins, double lineHeightEm = 0) {
    std::ostringstream chapter;
    chapter << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>Story</title>"
               "<style>@page { margin: "
            << margins.top << "pt " << margins.side << "pt " << margins.bottom << "pt "
            << margins.side << "pt } body { margin: 0 } p { margin: 0 }";
    if (lineHeightEm > 0) {
        chapter << " body { line-height: " << lineHeightEm << "; text-align: justify }";
    }
    chapter << "</style></head><body>\n";
    for (const std::string& p : paragraphs) {
        chapter << "<p>";
        for (const char c : p) {
            if (c == '&')
                chapter << "&amp;";
            else if (c == '<')
                chapter << "&lt;";
            else if (c == '>')
                chapter << "&gt;";
            else
                chapter << c;
        }
        chapter << "</p>\n";
    }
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

// Runs the program with the arguments, its standard output into the file when one is named,
// its error output dropped, and waits; whether it ended with 0. The program's resource use
// (its peak resident set among it) goes into usage when one is given.
inline bool runProgram(const std::vector<std::string>& arguments,
                       const std::string& output = std::string(), struct rusage* usage = nullptr) {
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!output.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
    }
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    struct rusage used {};
    if (wait4(pid, &status, 0, &used) != pid) return false;
    if (usage != nullptr) *usage = used;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A page of the given pixels at the resolution, in points (mutool's EPUB layout takes the
// page size and the font size in points).
inline std::string pointsOf(int pixels, int dpi) {
    return std::to_string(static_cast<double>(pixels) * 72.0 / dpi);
}

// `mutool draw` over the EPUB at the page size, resolution and font size, writing to output;
// a format (such as "pnm" or "stext") is given with -F when not empty.
inline std::vector<std::string> mutoolDraw(const std::string& epub, const std::string& output,
                                           int width, int height, int dpi, double fontPoints,
                                           const std::string& format) {
    std::vector<std::string> run = {"mutool",
                                    "draw",
                                    "-q",
                                    "-r",
                                    std::to_string(dpi),
                                    "-W",
                                    pointsOf(width, dpi),
                                    "-H",
                                    pointsOf(height, dpi),
                                    "-S",
                                    std::to_string(fontPoints),
                                    "-c",
                                    "rgb"};
    if (!format.empty()) run.insert(run.end(), {"-F", format});
    run.insert(run.end(), {"-o", output, epub});
    return run;
}

inline qz::Container* makeStoryText(const std::shared_ptr<const qz::RenderPropertyList>& style) {
    return new qz::TextContent(style);
}

// The session with the device fonts and the text content, once a process for all its stories.
struct StorySession {
    StorySession() {
        qz::Session::initialize(qz::SessionSettings());
#ifdef QZ_DEVICE_FONT_DIR  // set on the benchmarks that lay text out over the device fonts
        qz::fontaccess::FontSetup::addFontDir(QZ_DEVICE_FONT_DIR);
        qz::fontaccess::FontSetup::updateFontCache();
        qz::fontaccess::FontSetup::setDefaultFont(qz::fontaccess::FamilyName(9));
#endif
        qz::ContainerFactory::unregisterCreator(qzsdk::qzSymbol("text"));
        qz::ContainerFactory::registerCreator(qzsdk::qzSymbol("text"), makeStoryText);
    }
    ~StorySession() {
        qz::ContainerFactory::unregisterCreator(qzsdk::qzSymbol("text"));
        qz::Session::terminate();
    }
    StorySession(const StorySession&) = delete;
    StorySession& operator=(const StorySession&) = delete;
};

// A story of those paragraphs written as a book (opened as a document) and as an EPUB (at the
// line pitch given, if any), in a folder of its own; neither when there are no paragraphs.
struct StoryDocument {
    std::string dir;
    qz::IDocument* document = nullptr;
    std::string epub;

    StoryDocument(const std::vector<std::string>& text, const Margins& margins,
                  double lineHeightEm = 0) {
        static StorySession session;
        if (text.empty()) return;
        char pattern[] = "/tmp/mutoolstoryXXXXXX";
        if (mkdtemp(pattern) == nullptr) return;
        dir = pattern;
        std::ofstream(dir + "/book.txt", std::ios::binary) << pagetest::storyBookText(text);
        std::shared_ptr<qzsdk::IDigitalBook> book;
        if (qzsdk::BookFactory::getBook((dir + "/book.txt").c_str(), book) != 0 || !book) return;
        if (qz::Session::openDocument(book, &document) != qz::SessionResult::Success) {
            document = nullptr;
        }
        epub = dir + "/story.epub";
        if (!writeEpub(epub, text, margins, lineHeightEm)) epub.clear();
    }
    ~StoryDocument() {
        if (document != nullptr) document->release();
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }
    StoryDocument(const StoryDocument&) = delete;
    StoryDocument& operator=(const StoryDocument&) = delete;
};

// The texts a story benchmark lays out, its argument: the generated story or the real prose.
enum StoryText { kGeneratedStory = 0, kProse = 1 };

// The paragraphs of the text, up to the count.
inline std::vector<std::string> storyText(int which, int paragraphs) {
    return which == kProse ? bench::proseParagraphs(static_cast<size_t>(paragraphs))
                           : pagetest::generatedStory(paragraphs);
}

// The story of that text made once a process (its EPUB at the line pitch given at the first
// call, if any), labelled on the benchmark; null (the benchmark ended with the reason) when it
// could not be opened.
template <int Paragraphs, const Margins& PageMargins>
StoryDocument* openedStory(benchmark::State& state, double lineHeightEm = 0) {
    static StoryDocument generated(storyText(kGeneratedStory, Paragraphs), PageMargins,
                                   lineHeightEm);
    const bool prose = state.range(0) == kProse;
    StoryDocument* story = &generated;
    if (prose) {
        static StoryDocument real(storyText(kProse, Paragraphs), PageMargins, lineHeightEm);
        story = &real;
    }
    state.SetLabel(prose ? "prose" : "generated story");
    if (story->document != nullptr) return story;
    state.SkipWithError(prose && story->dir.empty()
                            ? bench::kNoProse
                            : "the story could not be opened as a document");
    return nullptr;
}

// Pages of the size at the resolution, with the font size and margins in points.
inline qz::LayoutSettings storyLayout(int width, int height, int dpi, double fontPoints,
                                      const Margins& margins) {
    qz::LayoutSettings layout;
    layout.pageWidth.assign(width);
    layout.pageHeight.assign(height);
    layout.dpi = dpi;
    layout.fontSize.assign(fontPoints, qz::SettingUnit::Points);
    layout.setMargin(qz::Margin::Left, margins.side, qz::SettingUnit::Points);
    layout.setMargin(qz::Margin::Right, margins.side, qz::SettingUnit::Points);
    layout.setMargin(qz::Margin::Top, margins.top, qz::SettingUnit::Points);
    layout.setMargin(qz::Margin::Bottom, margins.bottom, qz::SettingUnit::Points);
    return layout;
}

// The experience settings of a renderer: the defaults, or with background preloading and
// indexing switched off.
inline qz::ExperienceSettings storyExperience(bool background) {
    qz::ExperienceSettings experience;
    if (!background) {
        experience.backgroundPreloading = false;
        experience.indexing.indexingMode = 0;
    }
    return experience;
}

// CPU seconds so far: of every thread of this process, and of the children it waited for. On a
// machine whose other work shares the core, CPU time holds where wall time does not.
struct CpuSeconds {
    double self = 0;
    double children = 0;
};
inline CpuSeconds cpuSecondsNow() {
    CpuSeconds now;
    timespec process{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &process);
    now.self = static_cast<double>(process.tv_sec) + static_cast<double>(process.tv_nsec) / 1e9;
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    now.children = seconds(children.ru_utime) + seconds(children.ru_stime);
    return now;
}

// The median of the values; 0 when there are none.
inline double medianOf(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The page count, the milliseconds a page and the pages a second over all runs.
inline void reportPerPage(benchmark::State& state, int pages, double seconds) {
    const double runs = static_cast<double>(state.iterations());
    state.counters["pages"] = pages;
    state.counters["ms_per_page"] = seconds * 1000.0 / (static_cast<double>(pages) * runs);
    state.counters["pages_per_s"] = static_cast<double>(pages) * runs / seconds;
}

// Times one pass a run; a pass answers the pages it went through, and one of none ends the
// benchmark with the failure given.
template <typename Pass>
void timePages(benchmark::State& state, Pass pass, const char* failure) {
    int pages = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        pages = pass();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (pages <= 0) {
            state.SkipWithError(failure);
            return;
        }
    }
    reportPerPage(state, pages, seconds);
}

// Times mutool's run, which makes the pages counted before.
inline void timeMutool(benchmark::State& state, const std::vector<std::string>& run, int pages) {
    timePages(
        state, [&] { return runProgram(run) ? pages : -1; }, "mutool failed");
}

}  // namespace mutoolstory
