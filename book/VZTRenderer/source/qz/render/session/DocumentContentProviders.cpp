// The content providers a document makes for its host.
#include "qz/render/document/ContentLayoutParams.h"
#include "qz/render/document/ContentProvider.h"
#include "qz/render/session/Document.h"
#include "qz/render/session/ExperienceSettings.h"
#include "qz/render/session/LayoutSettings.h"

namespace qz {

std::unique_ptr<Layout::ContentProvider> Document::createContentProvider(
    const LayoutSettings& layout, const IContentLayoutParams& params) {
    return createContentProvider(layout, IndexingProperties(), params);
}

std::unique_ptr<Layout::ContentProvider> Document::createContentProvider(
    const LayoutSettings& layout, const IndexingProperties& indexing,
    const IContentLayoutParams& params) {
    // The indexing form needs the document indexer, which this build does not have yet: the
    // settings and parameters would only choose it.
    (void)indexing, (void)params;
    return std::make_unique<Layout::ContentProvider>(*this, layout);
}

std::shared_ptr<Layout::ContentProvider> Document::createSharedContentProvider(
    const LayoutSettings& layout, const IndexingProperties& indexing,
    const IContentLayoutParams& params) {
    return createContentProvider(layout, indexing, params);
}

}  // namespace qz
