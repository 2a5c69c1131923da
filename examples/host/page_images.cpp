// Writing a document's pages as PNG pictures through the public renderer interface.
#include "page_images.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "qz/render/document/DocumentRender.h"
#include "qz/render/session/DocumentPage.h"
#include "qz/render/session/ExperienceSettings.h"
#include "qz/render/session/IDocument.h"
#include "qz/render/session/LayoutSettings.h"
#include "qz/render/session/RenderSettings.h"

namespace example {

namespace {

constexpr int kDone = 1001;
constexpr int kDrawAgain = 1003;
// A page whose animations never settle is drawn as it stands after this many passes.
constexpr int kMaxPasses = 50;
// The pass step of a frame at 60 frames a second, in microseconds.
constexpr int64_t kFrameMicros = 16667;
// Books of any length end; the walk stops at this many pages all the same.
constexpr int kMaxPages = 100000;

std::string pageFile(const std::string& folder, int number) {
    char name[32];
    std::snprintf(name, sizeof name, "page-%03d.png", number);
    return (std::filesystem::path(folder) / name).string();
}

void printPosition(int number, const qz::DocumentPage& page) {
    const qzsdk::Position first = page.firstPosition();
    std::printf("  page %d: first position (%u, %u)\n", number,
                static_cast<unsigned>(first.getElementID()),
                static_cast<unsigned>(first.getElementOffset().value()));
}

// Runs the page's passes until it settles, then draws it on white and writes it.
bool drawAndWrite(qz::DocumentRender& renderer, const std::string& file) {
    std::shared_ptr<qz::__AbstractCanvas> canvas = renderer.getCanvas();
    if (!canvas) return false;
    int64_t elapsed = kFrameMicros;
    for (int pass = 0; pass < kMaxPasses && renderer.renderCurrentPage(&elapsed) == kDrawAgain;
         ++pass) {
    }
    canvas->fillWithColor(1.0f, 1.0f, 1.0f, 1.0f);
    const int result = renderer.renderPage(qz::RenderSettings());
    if (result != kDone) {
        std::printf("  %s: the page could not be drawn (%d)\n", file.c_str(), result);
        return false;
    }
    if (!canvas->writePng(file.c_str())) {
        std::printf("  %s: cannot be written\n", file.c_str());
        return false;
    }
    return true;
}

// The margins a reader sets around the text, in points: the same share of the page at every
// resolution.
constexpr double kSideMarginPoints = 24.0;
constexpr double kTopMarginPoints = 30.0;
constexpr double kBottomMarginPoints = 36.0;

void setReaderMargins(qz::LayoutSettings& layout) {
    layout.setMargin(qz::Margin::Left, kSideMarginPoints, qz::SettingUnit::Points);
    layout.setMargin(qz::Margin::Right, kSideMarginPoints, qz::SettingUnit::Points);
    layout.setMargin(qz::Margin::Top, kTopMarginPoints, qz::SettingUnit::Points);
    layout.setMargin(qz::Margin::Bottom, kBottomMarginPoints, qz::SettingUnit::Points);
}

int walkPages(qz::DocumentRender& renderer, const std::string& folder) {
    // A book whose pagination lays out no page has nothing to write; that is not a failure
    // of drawing.
    if (!renderer.goToFirstPage()) {
        std::printf("  the pagination laid out no page of the book\n");
        return 0;
    }
    int number = 1;
    for (; number <= kMaxPages; ++number) {
        printPosition(number, renderer.getCurrentPage());
        if (!drawAndWrite(renderer, pageFile(folder, number))) return -1;
        if (!renderer.goToNextPage(true, false)) break;
    }
    return number > kMaxPages ? kMaxPages : number;
}

}  // namespace

int writePageImages(qz::IDocument& document, const PageSize& size, const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::printf("pages %s: cannot be made (%s)\n", folder.c_str(), error.message().c_str());
        return -1;
    }
    qz::LayoutSettings layout;
    layout.pageWidth.assign(size.width);
    layout.pageHeight.assign(size.height);
    layout.dpi = size.dpi;
    setReaderMargins(layout);
    qz::DocumentRender* renderer = nullptr;
    const int made = document.createDocumentRender(layout, qz::RenderSettings(),
                                                   qz::ExperienceSettings(), &renderer);
    if (made != kDone || renderer == nullptr) {
        std::printf("document renderer for %dx%d: cannot be created (%d)\n", size.width,
                    size.height, made);
        return -1;
    }
    std::printf("pages at %dx%d, %d dpi, into %s:\n", size.width, size.height, size.dpi,
                folder.c_str());
    int written = -1;
    if (renderer->ensureCanvas(qz::kBufferRGB24, size.width, size.height)) {
        written = walkPages(*renderer, folder);
    } else {
        std::printf("  no canvas of %dx%d\n", size.width, size.height);
    }
    document.destroyDocumentRender(renderer);
    if (written >= 0) std::printf("  %d page(s) written\n", written);
    return written;
}

}  // namespace example
