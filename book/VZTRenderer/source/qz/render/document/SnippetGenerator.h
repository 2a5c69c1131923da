// The stretch of a book between two reading positions, laid out section by section and walked
// page by page in reading order.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "qz/graphics/Canvas.h"

namespace qzsdk {
class IDigitalBook;
}

namespace qz {

class DocumentRender;
class IContentLayoutParams;
class IDocument;
class LayoutSettings;
class PageStateSet;
class RenderDocSection;
class RenderSettings;
class ContainerIterator;

class SnippetGenerator {
  public:
    // Prepares every section from the one holding the parameters' start position to the one
    // holding their end position, each with its first page, and stands on the first page. The
    // document form works on the caller's document; the book form makes and owns one. Throws
    // std::invalid_argument for wrong arguments and std::runtime_error for what the book or the
    // layout cannot deliver.
    SnippetGenerator(const IContentLayoutParams& params, const LayoutSettings& settings,
                     IDocument* document, DocumentRender* renderer);
    SnippetGenerator(const IContentLayoutParams& params, const LayoutSettings& settings,
                     std::shared_ptr<qzsdk::IDigitalBook> book, DocumentRender* renderer);
    SnippetGenerator(const SnippetGenerator&) = delete;
    SnippetGenerator& operator=(const SnippetGenerator&) = delete;

    size_t getSectionCount() const { return firstPages_.size(); }
    std::vector<std::shared_ptr<PageStateSet>> getSectionFirstPages() const { return firstPages_; }
    std::shared_ptr<PageStateSet> getSectionFirstPage(uint32_t slot) const;
    std::shared_ptr<PageStateSet> getCurrentPage() const { return current_; }
    uint32_t getCurrentSectionId() const;

    void rewind();
    // Steps to the following page, laying it out when needed, into the next prepared section
    // after a section's last page; false at the end, the current page unchanged.
    bool next();
    std::shared_ptr<ContainerIterator> createContainerIterator();
    // Draws the current page into the target; a result code.
    int render(__AbstractCanvas& target, const RenderSettings& settings);

  private:
    void prepare(const IContentLayoutParams& params, const LayoutSettings& settings,
                 IDocument* document, DocumentRender* renderer);

    uint32_t slot_ = 0;
    std::shared_ptr<PageStateSet> current_;
    std::unique_ptr<IDocument, std::function<void(IDocument*)>> ownedDocument_;
    std::vector<std::shared_ptr<RenderDocSection>> sections_;
    std::vector<std::shared_ptr<PageStateSet>> firstPages_;
};

}  // namespace qz
