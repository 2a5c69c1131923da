#include "book_document.h"

#include <cstdio>
#include <memory>
#include <string>

#include "page_images.h"

#include "qz/fonts/FontSetup.h"
#include "qz/render/document/DocumentRender.h"
#include "qz/render/session/ExperienceSettings.h"
#include "qz/render/session/IDocument.h"
#include "qz/render/session/LayoutSettings.h"
#include "qz/render/session/RenderSettings.h"
#include "qz/render/session/Session.h"
#include "qzsdk/IDigitalBook.h"
#include "storage/BookFactory.h"

namespace example {

namespace {

constexpr int kSuccess = 1001;
// The numbered family the host chooses as its default (a serif text face).
constexpr qz::fontaccess::FamilyName kDefaultFamily = qz::fontaccess::FamilyName(9);

// The page sizes written: the reader's 600 × 800 and the device's screen.
constexpr PageSize kPageSizes[] = {{600, 800, 167}, {1072, 1448, 300}};

// The document's answers, a renderer made with a 600 × 800 page, and the pages written.
int showDocument(qz::IDocument& document, char const* cacheDir, char const* pagesDir) {
    std::printf("document: %s, %s, selection %s\n",
                document.isRightToLeft() ? "right to left" : "left to right",
                document.isFixedLayout() ? "fixed layout" : "reflowable",
                document.isSelectionEnabled() ? "on" : "off");
    document.setPaginationCacheDirectory(cacheDir);
    qz::LayoutSettings layout;
    layout.pageWidth.assign(600);
    layout.pageHeight.assign(800);
    layout.dpi = 167;
    qz::RenderSettings render;
    qz::ExperienceSettings experience;
    qz::DocumentRender* renderer = nullptr;
    int result = document.createDocumentRender(layout, render, experience, &renderer);
    if (result != kSuccess || renderer == nullptr) {
        std::printf("document renderer: cannot be created (%d)\n", result);
        return 1;
    }
    std::printf("document renderer: created, %s render properties\n",
                renderer->getRenderProperties() ? "with" : "without");
    result = document.destroyDocumentRender(renderer);
    std::printf("document renderer: destroyed (%d)\n", result);
    int failures = result == kSuccess ? 0 : 1;
    for (const PageSize& size : kPageSizes) {
        const std::string folder = std::string(pagesDir) + "/" + std::to_string(size.width) +
                                   "x" + std::to_string(size.height);
        // A book of which no page is written fails as a page that cannot be drawn does.
        if (writePageImages(document, size, folder) <= 0) ++failures;
    }
    return failures;
}

// Opens the book as a document of the running session and shows it.
int openAndShow(char const* path, char const* cacheDir, char const* pagesDir) {
    std::shared_ptr<qzsdk::IDigitalBook> book;
    int result = qzsdk::BookFactory::getBook(path, book);
    if (result != 0) {
        std::printf("book %s: cannot be opened (%d)\n", path, result);
        return 1;
    }
    qz::IDocument* document = nullptr;
    result = qz::Session::openDocument(book, &document);
    book.reset();
    if (document == nullptr) {
        std::printf("document: cannot be opened (%d)\n", result);
        return 1;
    }
    int failures = result == kSuccess ? showDocument(*document, cacheDir, pagesDir) : 1;
    result = document->release();
    std::printf("document: released (%d)\n", result);
    if (result != kSuccess) ++failures;
    return failures;
}

}  // namespace

int renderBook(char const* path, char const* fontDir, char const* cacheDir, char const* pagesDir) {
    qz::SessionSettings settings;
    int result = qz::Session::initialize(settings);
    std::printf("renderer session: initialised (%d)\n", result);
    if (result != kSuccess) return 1;
    qz::fontaccess::FontSetup::addFontDir(fontDir);
    qz::fontaccess::FontSetup::updateFontCache();
    // Text without a family of its own takes the host's default family.
    if (!qz::fontaccess::FontSetup::setDefaultFont(kDefaultFamily)) {
        std::printf("default font: not found in %s\n", fontDir);
    }
    int failures = openAndShow(path, cacheDir, pagesDir);
    result = qz::Session::terminate();
    std::printf("renderer session: terminated (%d)\n", result);
    return failures == 0 && result == kSuccess ? 0 : 1;
}

}  // namespace example
