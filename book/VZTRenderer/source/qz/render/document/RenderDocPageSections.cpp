// The section navigation of a page: the first page of the next section or the last page of
// the previous one, found through the document renderer's section page caches.
#include <cstdio>

#include "model/IBookPositionInfo.h"
#include "qz/base/RenderLog.h"
#include "qz/base/SessionResult.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {

std::shared_ptr<PageStateSet> RenderDocPage::followToLastPage(std::shared_ptr<PageStateSet> set,
                                                              int flags) {
    if (!set) return nullptr;
    while (auto next = set->nextPage(flags & ~8)) set = next;
    if ((flags & 8) != 0) set->getPage(true);
    return set;
}

std::shared_ptr<PageStateSet> RenderDocPage::getPageInAdjacentSection(bool forward, bool exact,
                                                                      int flags) const {
    auto* renderer = dynamic_cast<DocRenderImpl*>(documentRender_);
    if (renderer == nullptr || !section_) return nullptr;
    const qzsdk::SymbolID sectionId = forward
                                          ? renderer->nextSection(section_->getSectionName())
                                          : renderer->previousSection(section_->getSectionName());
    auto cache = renderer->getSectionCache(sectionId, exact);
    if (sectionId == 0 || !cache) return nullptr;
    if (forward) return renderer->getFirstPageOfSection(cache, true).getPageStateSet();
    if (!exact) {
        auto last =
            followToLastPage(renderer->getFirstPageOfSection(cache, false).getPageStateSet(), 8);
        const auto record = last ? last->getPageRecord() : nullptr;
        return record && record->isLastPageOfSection() ? last : nullptr;
    }
    unsigned start = 0;
    if (positionInfo_ && positionInfo_->getPIDForPosition(getStartPosition(), start) == 0) {
        // The last position of the previous section: counting down from this page's start.
        for (int64_t ordinal = start; ordinal >= 0; --ordinal) {
            qzsdk::Position position;
            throwIfError(positionInfo_->getPositionForPID(static_cast<unsigned>(ordinal), position),
                         "findLastPositionInPreviousSection", __LINE__);
            qzsdk::SymbolID holder = 0;
            throwIfError(renderer->findSectionContaining(position, holder),
                         "findLastPositionInPreviousSection", __LINE__);
            if (holder != sectionId) continue;
            auto found = renderer->getPageAtPositionInternal(position, flags, qzsdk::Position());
            return followToLastPage(found.getPageStateSet(), 9);
        }
        if (isLogLevelEnabled(2)) {
            std::printf(
                "QZ-ERROR:   Failed to find last position in previous section (%d) from %d\n",
                static_cast<int>(sectionId), static_cast<int>(start));
        }
    }
    return followToLastPage(renderer->getFirstPageOfSection(cache, true).getPageStateSet(), 9);
}

}  // namespace qz
