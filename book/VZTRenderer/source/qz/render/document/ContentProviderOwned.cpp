// The content provider that owns its renderer, page cache and indexer, and starts from the
// pages of a first indexing pass.
#include <memory>

#include "qz/render/document/ContentLayoutParams.h"
#include "qz/render/document/ContentProvider.h"
#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/document/Indexer.h"
#include "qz/render/document/PageIndex.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/document/SectionPageCache.h"
#include "qz/render/document/SnippetGenerator.h"
#include "qz/render/settings/ExperienceSettings.h"
#include "qz/render/layout/IDocument.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/settings/RenderSettings.h"
#include "qzsdk/IDigitalBook.h"

namespace qz::Layout {

namespace {

// The book's default reading order; null when the book has none.
std::shared_ptr<qzsdk::IReadingOrder> providerReadingOrder(IDocument& document) {
    std::shared_ptr<qzsdk::IReadingOrder> order;
    qzsdk::IBookContent* content = document.getBookContent();
    if (content == nullptr || content->getDefaultReadingOrder(order) != 0) return nullptr;
    return order;
}

}  // namespace

ContentProvider::ContentProvider(IDocument& document, const LayoutSettings& settings,
                                 const IndexingProperties& indexing,
                                 const IContentLayoutParams& params)
    : ContentProvider(document, settings) {
    ExperienceSettings experience;
    experience.indexing = indexing;
    const RenderSettings render;
    // The provider's indexer is its own: the renderer makes none.
    renderer_ =
        std::make_shared<DocRenderImpl>(&document, *settings_, render, experience,
                                        providerReadingOrder(document), false, nullptr, false);
    pageCache_ = SectionPageCache::create(renderer_.get(), false);
    indexer_ = std::make_shared<DocumentIndexer>(renderer_.get(), indexing.indexingMode,
                                                 indexing.indexingCount);
    SnippetGenerator walker(params, *settings_, &document, renderer_.get());
    sectionHeads_ = walker.getSectionFirstPages();
    setIndexedDocument(std::make_shared<IndexedDocument>(settings_, walker, pageCache_, params));
}

void ContentProvider::setRenderSettings(const RenderSettings& settings) {
    if (renderer_) renderer_->setRenderSettings(settings);
}

}  // namespace qz::Layout
