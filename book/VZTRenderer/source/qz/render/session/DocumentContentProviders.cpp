// The content providers a document makes for its host.
#include "qz/render/document/ContentLayoutParams.h"
#include "qz/render/document/ContentProvider.h"
#include "qz/render/session/Document.h"
#include "qz/render/settings/ExperienceSettings.h"
#include "qz/render/settings/LayoutSettings.h"

namespace qz {

// Default-constructed indexing properties stand in for the missing argument, so the choice between
// the two kinds of provider is made only in the overload below.
std::unique_ptr<Layout::ContentProvider> Document::createContentProvider(
    const LayoutSettings& layout, const IContentLayoutParams& params) {
    return createContentProvider(layout, IndexingProperties(), params);
}

std::unique_ptr<Layout::ContentProvider> Document::createContentProvider(
    const LayoutSettings& layout, const IndexingProperties& indexing,
    const IContentLayoutParams& params) {
    if (layout.isValid() && params.isValid()) {
        return std::make_unique<Layout::ContentProvider>(*this, layout, indexing, params);
    }
    // The indexing and page parameters are dropped when either check fails. The caller still gets
    // a provider and not null, so the pointer doesn't tell which kind was made.
    return std::make_unique<Layout::ContentProvider>(*this, layout);
}

std::shared_ptr<Layout::ContentProvider> Document::createSharedContentProvider(
    const LayoutSettings& layout, const IndexingProperties& indexing,
    const IContentLayoutParams& params) {
    // The unique_ptr converts to a shared_ptr that takes over ownership.
    return createContentProvider(layout, indexing, params);
}

}  // namespace qz
