// Filling a page's decoration map from a decoration source.
#include "qz/render/resources/DecorationInfoMap.h"

namespace qz {

// Copies the decorations a source reports for a range of positions into the page's map, asking
// with a style filter of 0, then returns the borrowed array through the source's own release
// function or, if that is empty, through releaseDecorations.
void DecorationInfoMapImpl::addDecorations(IContentDecorationDataProvider& source,
                                           const qzsdk::Position& first,
                                           const qzsdk::Position& last) {
    PositionSpan* spans = nullptr;
    const size_t count = source.getDecorations(first, last, 0, &spans);
    if (spans == nullptr) return;
    for (size_t i = 0; i < count; ++i) {
        items_.emplace_back(spans[i]);
        add(static_cast<uint32_t>(size()), {spans[i].first, spans[i].last, spans[i].styleId});
    }
    if (IContentDecorationDataProvider::ReleaseFunction release = source.getReleaseFunction()) {
        release(spans, count);
    } else {
        source.releaseDecorations(spans, count);
    }
}

}  // namespace qz
