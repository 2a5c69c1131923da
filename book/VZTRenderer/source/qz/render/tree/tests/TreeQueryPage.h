// A laid-out page for the layout-tree queries: two columns of real text on a page container,
// its layout tree under a root that carries a book whose position ids count the characters
// of each paragraph element (1000 ids per element from element 100 on), and a document for
// custom styles and visited links.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "LaidOutPage.h"
#include "model/IBookPositionInfo.h"
#include "qz/render/resources/tests/ResourceFixtures.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qz/render/tree/LayoutNodes.h"
#include "qz/render/tree/LayoutTreeQueries.h"
#include "qzsdk/PropertyList.h"

namespace qztest {

class CountingPositionInfo : public qzsdk::IBookPositionInfo {
  public:
    static constexpr uint32_t kFirstElement = 100;
    static constexpr uint32_t kPerElement = 1000;
    int getPIDForPosition(const qzsdk::Position& p, unsigned& pid) override {
        const qzsdk::ElementOffset& o = p.getElementOffset();
        if (p.getElementID() < kFirstElement || o.kind() != qzsdk::ElementOffset::Scalar ||
            o.value() >= kPerElement) {
            return 13;
        }
        pid = (p.getElementID() - kFirstElement) * kPerElement + o.value();
        return 0;
    }
    int getPositionForPID(unsigned pid, qzsdk::Position& out) override {
        out = qzsdk::Position(kFirstElement + pid / kPerElement,
                              qzsdk::ElementOffset::scalar(pid % kPerElement));
        return 0;
    }
};

class PositionedBook : public qzsdk::IDigitalBook {
  public:
    std::shared_ptr<qzsdk::IBookPositionInfo> info = std::make_shared<CountingPositionInfo>();
    int getBookMetadata(std::shared_ptr<qzsdk::IMetadata>&) override { return 15; }
    int getCategorisedMetadata(char const*,
                               std::shared_ptr<qzsdk::ICategorisedMetadata>&) override {
        return 15;
    }
    int getBookStorage(std::shared_ptr<qzsdk::IBookStorage>&) override { return 1; }
    int getBookContent(std::shared_ptr<qzsdk::IBookContent>&) override { return 15; }
    int getBookPositionInfo(std::shared_ptr<qzsdk::IBookPositionInfo>& out) override {
        out = info;
        return 0;
    }
    int getBookNavigationInfo(std::shared_ptr<qzsdk::IBookNavigationInfo>&) override {
        return 15;
    }
    qzsdk::ISymbolTable* getSymbolTable() override { return nullptr; }
    qzds::IStringTable* getStringTable() override { return nullptr; }
};

class TreeQueryPage : public LaidOutPage {
  protected:
    static constexpr float kPageWidth = 400;
    static constexpr float kPageHeight = 300;

    // Two columns of 180 px at x 10 and x 210; the paragraphs of each column are elements
    // from 100 and from 200 on. Builds the layout tree once.
    void buildPage(const std::vector<std::string>& left, const std::vector<std::string>& right,
                   const StyleFn& paragraphStyle = {}) {
        page = std::make_unique<qz::RenderDocPage>(style(20));
        page->setSize(kPageWidth, kPageHeight);
        leftColumn = place(*page, layOut(left, paragraphStyle, 180, 280), 10, 10);
        rightColumn = place(*page, layOut(right, paragraphStyle, 180, 280, {}, 200), 210, 10);
        auto rootNode = std::make_unique<qzlayout::ContainerContentNode>();
        rootNode->setPropertyList(qzsdk::createNewPropertyList(book.get()));
        rootNode->setBounds({0, 0, kPageWidth, kPageHeight});
        rootNode->appendChild(qz::ContainerUtils::buildLayoutNode(page.get(), nullptr));
        root = std::move(rootNode);
        ++treeBuilds;
    }

    static qzsdk::Position at(uint32_t element, uint32_t offset) {
        return qzsdk::Position(element, qzsdk::ElementOffset::scalar(offset));
    }

    // The lines and runs of the tree, in walk order.
    std::vector<const qzlayout::ITextLine*> treeLines() const {
        std::vector<const qzlayout::ITextLine*> out;
        qzlayout::LambdaVisitor v([&](const qzlayout::ITextLine& l) { out.push_back(&l); });
        qzlayout::LayoutTreeUtils::walkTree(root.get(), v, false, true, {});
        return out;
    }

    std::shared_ptr<PositionedBook> book = std::make_shared<PositionedBook>();
    std::unique_ptr<qz::RenderDocPage> page;
    qz::TextContent* leftColumn = nullptr;
    qz::TextContent* rightColumn = nullptr;
    std::unique_ptr<qzlayout::IContent> root;
    int treeBuilds = 0;
};

}  // namespace qztest
