// Installed host steps: a program built against an installed prefix alone that drives one
// document renderer through its public interface as a reader would: opens the book, turns
// pages, hit-tests a word, moves a caret over it and opens a viewer over the page.
#include <cstdio>
#include <memory>

#include "qz/fonts/FontSetup.h"
#include "qz/render/document/CursorHelper.h"
#include "qz/render/document/DocumentRender.h"
#include "qz/render/session/DocumentPage.h"
#include "qz/render/session/ExperienceSettings.h"
#include "qz/render/session/IDocument.h"
#include "qz/render/session/LayoutSettings.h"
#include "qz/render/session/RenderSettings.h"
#include "qz/render/session/Session.h"
#include "qzsdk/IDigitalBook.h"
#include "storage/BookFactory.h"

namespace {

// Walks one renderer through a fixed scenario and counts the steps that fail. main starts the
// session, sets up the fonts and opens the book; run then makes the renderer and its canvas and
// passes it from step to step. The steps build on each other: the page turns end on a drawn page
// of section 0, the word search probes that page, and the word it finds is where the note viewer
// opens. The exit status is 0 only when no check failed.
constexpr int kDone = 1001;
// The code that makes drawFrame render the same page once more.
constexpr int kDrawAgain = 1003;
constexpr int kWidth = 600;
constexpr int kHeight = 800;
// The grid step of the word search over the page, in pixels.
constexpr int kProbeStep = 8;
// Frames of a settling page, at most.
constexpr int kMaxPasses = 50;

// Raised by check and read by main directly, so checks made after run, such as the document's
// release, still affect the exit status.
int failures = 0;

// Records a failure and carries on, so a caller that goes on to use a tested pointer needs its own
// null test.
void check(bool ok, const char* step) {
    std::printf("%s: %s\n", step, ok ? "ok" : "FAILED");
    if (!ok) ++failures;
}

unsigned idOf(const qzsdk::Position& position) {
    return static_cast<unsigned>(position.getElementID());
}

// Draws the current frame until it settles; the last code.
int drawFrame(qz::DocumentRender& renderer) {
    int64_t elapsed = 16667;
    int result = renderer.renderCurrentPage(&elapsed);
    // At most 51 renders: one before the loop and 50 in it. If the last one still asks for
    // another, that code is returned and the caller's comparison with kDone fails.
    for (int pass = 0; pass < kMaxPasses && result == kDrawAgain; ++pass) {
        result = renderer.renderCurrentPage(&elapsed);
    }
    return result;
}

// A word of the page's body text (below the heading), searched row by row.
bool findWord(qz::DocumentRender& renderer, qz::Point& at, qzsdk::Position& start,
              qzsdk::Position& end) {
    qz::DocumentRender::SelectableRequest request;
    request.radius = 2.0f;
    request.mode = 1;
    // Rows run from y = 200 to 792 and columns from x = 8 to 592, so a page without a hit costs 75
    // * 74 = 5550 probes.
    for (int y = kHeight / 4; y < kHeight; y += kProbeStep) {
        for (int x = kProbeStep; x < kWidth; x += kProbeStep) {
            // Set before the probe, so on success it holds the point that hit, which the caret
            // lookup uses again.
            at = qz::Point{static_cast<float>(x), static_cast<float>(y)};
            if (renderer.hitTestSelectable(at, request, start, end) == kDone) return true;
        }
    }
    return false;
}

void turnPages(qz::DocumentRender& renderer) {
    check(renderer.goToFirstPage(), "first page");
    check(drawFrame(renderer) == kDone, "first page drawn");
    const qzsdk::Position first = renderer.getCurrentPage().firstPosition();
    check(renderer.goToNextPage(true, true), "next page");
    const qzsdk::Position second = renderer.getCurrentPage().firstPosition();
    check(!(second == first), "the next page starts further on");
    check(drawFrame(renderer) == kDone, "next page drawn");
    check(renderer.goToPreviousPage(true, true), "previous page");
    check(renderer.getCurrentPage().firstPosition() == first, "back on the first page");
    check(renderer.goToNextSection(), "next section");
    // Goes back from the next section, so that the word search runs on a page of section 0 that
    // has just been drawn.
    check(renderer.goToSectionIndex(0), "first section again");
    check(drawFrame(renderer) == kDone, "page drawn again");
}

void hitTestAndCaret(qz::DocumentRender& renderer, qzsdk::Position& word) {
    qz::Point at;
    qzsdk::Position start;
    qzsdk::Position end;
    check(findWord(renderer, at, start, end), "a word under a point");
    std::printf("  word at (%.0f, %.0f): element %u, offset %u\n", at.x, at.y, idOf(start),
                static_cast<unsigned>(start.getElementOffset().value()));
    std::vector<qz::Rectangle> rects;
    check(renderer.getRangeRects(start, end, rects) == kDone && !rects.empty(),
          "the word's rectangles");
    // Stored before the caret steps, so their early returns still leave openViewer its position.
    word = start;

    std::shared_ptr<qz::CursorHelper> carets = renderer.getCursorHelper();
    check(carets != nullptr, "the caret service");
    // check only counts the failure; without this return the null helper would be used below.
    if (!carets) return;
    std::shared_ptr<qz::ICaretPositionInfo> caret;
    check(carets->getCaretPositionAtPoint(at, caret) && caret != nullptr, "a caret at the word");
    if (!caret) return;
    qz::CaretMoveRequest request;
    request.unit = qz::CaretMoveRequest::kWord;
    std::shared_ptr<qz::ICaretInfo> moved = carets->moveCaret(caret, request);
    check(moved != nullptr && moved->getCaretPosition() != nullptr, "the caret moves on");
    if (moved && moved->getCaretPosition()) {
        const qzsdk::Position now = moved->getCaretPosition()->getPosition();
        // A caret can keep its position and change only its side, so either difference counts as a
        // move.
        check(!(now == caret->getPosition()) ||
                  moved->getCaretPosition()->getSide() != caret->getSide(),
              "the caret stands elsewhere");
    }
}

void openViewer(qz::DocumentRender& renderer, const qzsdk::Position& word) {
    check(!renderer.isViewerActive(), "no viewer before");
    check(renderer.openNoteViewer(word), "a note viewer opens over the page");
    check(renderer.isViewerActive(), "the viewer is active");
    const int drawn = drawFrame(renderer);
    check(drawn == kDone, "the viewer draws");
    check(renderer.preparePanZoom() == kDone, "the viewer's viewport");
}

int run(qz::IDocument& document, const char* cacheDir) {
    document.setPaginationCacheDirectory(cacheDir);
    qz::LayoutSettings layout;
    layout.pageWidth.assign(kWidth);
    layout.pageHeight.assign(kHeight);
    layout.dpi = 167;
    qz::DocumentRender* renderer = nullptr;
    // The renderer comes from the document and goes back to it through destroyDocumentRender; it
    // is not deleted here.
    if (document.createDocumentRender(layout, qz::RenderSettings(), qz::ExperienceSettings(),
                                      &renderer) != kDone ||
        renderer == nullptr) {
        // main ignores run's result, so the failure has to be counted here to reach the exit
        // status.
        check(false, "document renderer");
        return 1;
    }
    // The canvas has the same 600 by 800 size as the layout's page and is set up before the first
    // frame is drawn.
    check(renderer->ensureCanvas(qz::kBufferRGB24, kWidth, kHeight), "canvas");
    turnPages(*renderer);
    qzsdk::Position word;
    hitTestAndCaret(*renderer, word);
    openViewer(*renderer, word);
    check(document.destroyDocumentRender(renderer) == kDone, "renderer destroyed");
    return failures;
}

}  // namespace

// host_steps BOOK FONT_DIR CACHE_DIR
int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s BOOK FONT_DIR CACHE_DIR\n", argv[0]);
        return 2;
    }
    qz::SessionSettings settings;
    if (qz::Session::initialize(settings) != kDone) return 1;
    qz::fontaccess::FontSetup::addFontDir(argv[2]);
    qz::fontaccess::FontSetup::updateFontCache();
    qz::fontaccess::FontSetup::setDefaultFont(qz::fontaccess::FamilyName(9));
    std::shared_ptr<qzsdk::IDigitalBook> book;
    qz::IDocument* document = nullptr;
    if (qzsdk::BookFactory::getBook(argv[1], book) != 0 ||
        qz::Session::openDocument(book, &document) != kDone || document == nullptr) {
        std::printf("the book cannot be opened\n");
        return 1;
    }
    // Drops main's own reference; from here the book lives only as long as something else holds
    // it.
    book.reset();
    run(*document, argv[3]);
    // The document is released while its session still runs; terminate comes last.
    check(document->release() == kDone, "document released");
    check(qz::Session::terminate() == kDone, "session terminated");
    std::printf("host steps: %d failed\n", failures);
    return failures == 0 ? 0 : 1;
}
