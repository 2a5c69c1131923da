// The sample book opened through the session with a 600 × 800 renderer over the device fonts,
// shown at its first page with at least three lines of text.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "qz/fonts/FontSetup.h"
#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/document/CursorHelper.h"
#include "qz/render/session/Document.h"
#include "qz/render/settings/ExperienceSettings.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/settings/RenderSettings.h"
#include "qz/render/session/Session.h"
#include "qz/base/SessionResult.h"
#include "qz/render/text/TextLine.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/IDigitalBook.h"
#include "storage/BookFactory.h"

namespace qz::testing {

using qz::CaretPositionInfo;
using qz::ICaretPositionInfo;
using qzsdk::Position;

// Fixture that gives a test an open document, its renderer, a cursor helper and the text lines of
// the page shown. If an ASSERT fails in SetUp, the test body is skipped but TearDown still runs,
// so the pointers start as null and are checked there.
class SampleBookRenderer : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(qz::Session::initialize(qz::SessionSettings()), qz::SessionResult::Success);
        // The folder is added and the cache refreshed before a default family is chosen from those
        // fonts.
        qz::fontaccess::FontSetup::addFontDir(QZ_DEVICE_FONT_DIR);
        qz::fontaccess::FontSetup::updateFontCache();
        // Text without a family of its own takes a serif family of the device fonts.
        ASSERT_TRUE(qz::fontaccess::FontSetup::setDefaultFont(qz::fontaccess::FamilyName(9)));
        std::shared_ptr<qzsdk::IDigitalBook> book;
        ASSERT_EQ(qzsdk::BookFactory::getBook(QZ_SAMPLE_BOOK, book), 0);
        ASSERT_EQ(qz::Session::openDocument(book, &document_), qz::SessionResult::Success);
        qz::LayoutSettings layout;
        layout.pageWidth.assign(600);
        layout.pageHeight.assign(800);
        layout.dpi = 167;
        qz::DocumentRender* made = nullptr;
        ASSERT_EQ(document_->createDocumentRender(layout, qz::RenderSettings(),
                                                  qz::ExperienceSettings(), &made),
                  qz::SessionResult::Success);
        // The document hands out the base interface; the tests need members of the implementation,
        // such as getCursorHelper().
        renderer_ = dynamic_cast<qz::DocRenderImpl*>(made);
        ASSERT_NE(renderer_, nullptr);
        ASSERT_TRUE(renderer_->goToFirstPage());
        // The first page with at least three lines of text.
        for (int turns = 0; turns < 4 && textLines().size() < 3; ++turns) {
            ASSERT_TRUE(renderer_->goToNextPage(true, false));
        }
        lines_ = textLines();
        ASSERT_GE(lines_.size(), 3u);
        helper_ = renderer_->getCursorHelper();
    }
    void TearDown() override {
        // The helper and the line pointers come from the renderer, so they go first. The renderer
        // is then destroyed through the document that made it, the document is released, and the
        // session ends last.
        helper_.reset();
        lines_.clear();
        if (document_ != nullptr) {
            if (renderer_ != nullptr) document_->destroyDocumentRender(renderer_);
            document_->release();
        }
        qz::Session::terminate();
    }

    // Returns borrowed pointers into the current page, or an empty list if there is none. After a
    // page turn, call it again rather than use lines_.
    std::vector<const qz::TextLine*> textLines() const {
        std::vector<const qz::TextLine*> out;
        const auto page = renderer_->getCurrentPage().getRenderDocPage();
        if (!page) return out;
        for (qz::Container* c : qz::ContainerUtils::getDescendantsByType(page.get(), 19)) {
            // Blank lines are left out, so the minimum of three counts only lines that show
            // something.
            if (auto* line = dynamic_cast<const qz::TextLine*>(c); line && !line->isBlank()) {
                out.push_back(line);
            }
        }
        return out;
    }

    static std::shared_ptr<ICaretPositionInfo> caret(const Position& p, int side) {
        return std::make_shared<CaretPositionInfo>(p, side);
    }
    qz::IDocument* document_ = nullptr;
    qz::DocRenderImpl* renderer_ = nullptr;
    std::shared_ptr<qz::CursorHelper> helper_;
    std::vector<const qz::TextLine*> lines_;
};

}  // namespace qz::testing
