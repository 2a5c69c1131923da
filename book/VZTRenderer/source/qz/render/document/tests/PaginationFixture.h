// Books for the pagination checks: text storage books written to a temporary folder (a long
// story of our own words, one section) or the sample book the build writes, and the render
// context of a section at a page size.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "model/DocSection.h"
#include "model/ReadingOrderWrapper.h"
#include "qz/render/layout/ContainerFactory.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/document/tests/PaginationStory.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/session/Session.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/IDigitalBook.h"
#include "storage/BookFactory.h"

namespace pagetest {

inline std::string positionText(const qzsdk::Position& p) {
    return std::to_string(p.getElementID()) + ":" + std::to_string(p.getElementOffset().value());
}

class PaginationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(qz::Session::initialize(qz::SessionSettings()), 1001);
        // The session registers the real text content; these checks lay out the stand-in.
        qz::ContainerFactory::unregisterCreator(qzsdk::qzSymbol("text"));
        qz::ContainerFactory::registerCreator(qzsdk::qzSymbol("text"), makeFlowText);
    }
    void TearDown() override {
        states.clear();
        sections.clear();
        book.reset();
        qz::ContainerFactory::unregisterCreator(qzsdk::qzSymbol("text"));
        FlowTextStandIn::keepsAdaptiveOpen = false;
        qz::Session::terminate();
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }

    void openTextBook(const std::string& text) {
        char pattern[] = "/tmp/paginationXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        std::ofstream(dir + "/book.txt", std::ios::binary) << text;
        ASSERT_EQ(qzsdk::BookFactory::getBook((dir + "/book.txt").c_str(), book), 0);
    }

    void openBook(const char* path) { ASSERT_EQ(qzsdk::BookFactory::getBook(path, book), 0); }

    // The sections of the book's first reading order.
    std::vector<qzsdk::SymbolID> sectionNames() {
        std::vector<qzsdk::SymbolID> out;
        std::shared_ptr<qzsdk::IBookContent> content;
        std::shared_ptr<qzsdk::IReadingOrder> order;
        if (book->getBookContent(content) != 0 || !content ||
            content->getReadingOrderAt(0, order) != 0 || !order)
            return out;
        for (qzsdk::SymbolID s = order->getFirstSection(); s != 0 && out.size() < 1000;
             s = order->getNextSection(s))
            out.push_back(s);
        return out;
    }

    // The render context of a section at the page size.
    std::shared_ptr<qz::RenderDocSection> sectionAt(qzsdk::SymbolID name, int width, int height,
                                                    bool adaptive = false) {
        std::shared_ptr<qzsdk::IBookContent> content;
        std::shared_ptr<qzsdk::IDocSection> docSection;
        EXPECT_EQ(book->getBookContent(content), 0);
        EXPECT_EQ(content->getDocSection(docSection, name), 0);
        auto settings = std::make_shared<qz::LayoutSettings>();
        settings->pageWidth.assign(width);
        settings->pageHeight.assign(height);
        settings->adaptiveLayout = adaptive;
        auto base = std::make_shared<qz::RenderPropertyList>(book.get());
        settings->toPropertyList(nullptr, *base->getProperties());
        auto section =
            std::make_shared<qz::RenderDocSection>(nullptr, book, settings, base, docSection);
        sections.push_back(section);
        return section;
    }

    std::shared_ptr<qz::LayoutState> newState(const std::shared_ptr<qz::RenderDocSection>& s) {
        auto state = qz::LayoutState::create(s);
        states.push_back(state);
        return state;
    }

    // Pages of the state until it ends (at most limit).
    static std::vector<std::shared_ptr<qz::PaginatedPage>> paginate(qz::LayoutState& state,
                                                                    int limit = 2000) {
        std::vector<std::shared_ptr<qz::PaginatedPage>> pages;
        for (int i = 0; i < limit; ++i) {
            auto page = state.paginateNextPage();
            if (!page) break;
            pages.push_back(page);
        }
        return pages;
    }

    std::string dir;
    std::shared_ptr<qzsdk::IDigitalBook> book;
    std::vector<std::shared_ptr<qz::RenderDocSection>> sections;
    std::vector<std::shared_ptr<qz::LayoutState>> states;
};

}  // namespace pagetest
