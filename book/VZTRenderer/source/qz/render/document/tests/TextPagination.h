// Pagination with the session's own text content over the device fonts: the fixture, and the
// check that a story's characters come out once each, in order, on pages that continue one
// another.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "qz/fonts/FontSetup.h"
#include "qz/render/document/tests/PaginationFixture.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/settings/ExperienceSettings.h"
#include "qz/render/text/RenderParagraph.h"
#include "qz/render/text/TextContent.h"
#include "qz/render/text/TextLine.h"

namespace pagetest {

inline qz::Container* makeRealText(const std::shared_ptr<const qz::RenderPropertyList>& p) {
    return new qz::TextContent(p);
}

// A renderer that answers only its document.
class DocumentOnlyRenderer : public qz::DocumentRender {
  public:
    qz::IDocument* getDocument() const override { return document.get(); }
    bool supportsViewer(int) const override { return false; }
    bool isSelectionEnabled() const override { return false; }
    std::shared_ptr<qz::RenderingState> getRenderingState() const override { return nullptr; }
    const qz::ExperienceSettings* getExperienceSettings() const override { return &settings; }
    std::shared_ptr<qz::ImageManager> getImageManager() const override { return nullptr; }
    qz::ExperienceSettings settings;
    std::shared_ptr<qz::IDocument> document;
};

// The pagination fixture with real text: lines broken and shaped by the text layout.
class TextPaginationTest : public PaginationTest {
  protected:
    void SetUp() override {
        PaginationTest::SetUp();
        qz::fontaccess::FontSetup::addFontDir(QZ_DEVICE_FONT_DIR);
        qz::fontaccess::FontSetup::updateFontCache();
        qz::fontaccess::FontSetup::setDefaultFont(qz::fontaccess::FamilyName(9));
        qz::ContainerFactory::unregisterCreator(qzsdk::qzSymbol("text"));
        qz::ContainerFactory::registerCreator(qzsdk::qzSymbol("text"), makeRealText);
    }
};

// One run of characters a page shows: element, first offset, length.
using ShownRange = std::tuple<qzsdk::ElementID, uint32_t, uint32_t>;

// The text ranges a page shows in story order (element ids grow along the story), adjacent
// ranges of one element joined; zero-length entries (a content's own element) left out.
inline std::vector<ShownRange> shownText(const qz::PaginatedPage& page) {
    std::vector<ShownRange> out;
    const auto set = page.page->getPositionSet();
    if (!set) return out;
    for (const auto& [element, range] : set->ranges()) {
        if (range.second.value() != 0)
            out.emplace_back(element, range.first.value(), range.second.value());
    }
    std::sort(out.begin(), out.end());
    std::vector<ShownRange> joined;
    for (const ShownRange& r : out) {
        if (!joined.empty() && std::get<0>(joined.back()) == std::get<0>(r) &&
            std::get<1>(joined.back()) + std::get<2>(joined.back()) == std::get<1>(r)) {
            std::get<2>(joined.back()) += std::get<2>(r);
        } else {
            joined.push_back(r);
        }
    }
    return joined;
}

// Every character of the paragraphs (element ids from firstElement on) is shown on exactly one
// page, the pages in story order, none empty, each beginning where the one before ended.
inline void expectEveryCharacterOnce(const std::vector<std::shared_ptr<qz::PaginatedPage>>& pages,
                                     const std::vector<std::string>& paragraphs,
                                     qzsdk::ElementID firstElement = 100) {
    size_t paragraph = 0;
    uint32_t offset = 0;
    for (size_t p = 0; p < pages.size(); ++p) {
        const std::vector<ShownRange> shown = shownText(*pages[p]);
        ASSERT_FALSE(shown.empty()) << "page " << p << " is empty";
        for (const auto& [element, first, length] : shown) {
            if (paragraph < paragraphs.size() && offset == paragraphs[paragraph].size()) {
                ++paragraph;
                offset = 0;
            }
            ASSERT_LT(paragraph, paragraphs.size()) << "page " << p << " shows more than the story";
            ASSERT_EQ(element, firstElement + paragraph) << "page " << p;
            ASSERT_EQ(first, offset) << "page " << p << " element " << element;
            offset += length;
            ASSERT_LE(offset, paragraphs[paragraph].size()) << "page " << p;
        }
    }
    EXPECT_EQ(paragraph + 1, paragraphs.size());
    EXPECT_EQ(offset, paragraphs.empty() ? 0u : paragraphs.back().size());
}

// The text the pages' lines show, paragraph by paragraph in story order, without white space
// (which lines leave out at their ends); ASCII text only.
inline std::vector<std::string> linesText(
    const std::vector<std::shared_ptr<qz::PaginatedPage>>& pages) {
    std::vector<std::string> out;
    qzsdk::ElementID element = 0;
    for (const auto& page : pages) {
        for (const qz::Container* content : page->page->getChildren()) {
            for (const qz::Container* child : content->getChildren()) {
                if (child->getContentType() != 19) continue;
                const auto& line = static_cast<const qz::TextLine&>(*child);
                if (!line.paragraph || !line.characters) continue;
                if (out.empty() || line.paragraph->elementId() != element) out.emplace_back();
                element = line.paragraph->elementId();
                for (uint32_t i = line.firstChar; i <= line.lastChar && i < line.characters->size();
                     ++i) {
                    const auto c = (*line.characters)[i].codePoint;
                    if (c > ' ' && c < 0x7F) out.back() += static_cast<char>(c);
                }
            }
        }
    }
    return out;
}

// The number of lines of the paragraph of that element on each page.
inline std::vector<size_t> linesPerPage(
    const std::vector<std::shared_ptr<qz::PaginatedPage>>& pages, qzsdk::ElementID element) {
    std::vector<size_t> out;
    for (const auto& page : pages) {
        size_t n = 0;
        for (const qz::Container* c :
             qz::ContainerUtils::getDescendantsByType(page->page.get(), 19)) {
            const auto& line = static_cast<const qz::TextLine&>(*c);
            if (line.paragraph && line.paragraph->elementId() == element) ++n;
        }
        out.push_back(n);
    }
    return out;
}

// The children of that element of the page's text content of the template (element 10).
inline std::vector<const qz::Container*> childrenOf(const qz::PaginatedPage& page,
                                                    qzsdk::ElementID element) {
    std::vector<const qz::Container*> out;
    for (const qz::Container* content :
         qz::ContainerUtils::getDescendantsByType(page.page.get(), 18)) {
        if (content->getElementId() != 10) continue;
        for (const qz::Container* c : content->getChildren()) {
            if (c->getElementId() == element) out.push_back(c);
        }
    }
    return out;
}

inline std::vector<std::string> withoutSpaces(const std::vector<std::string>& paragraphs) {
    std::vector<std::string> out;
    for (const std::string& p : paragraphs) {
        out.emplace_back();
        for (char c : p) {
            if (c != ' ') out.back() += c;
        }
    }
    return out;
}

}  // namespace pagetest
