// The section navigation of a page: the first page of the next section or the last page of
// the previous one, which the page's document renderer finds through its section page caches.
#include <cstdio>

#include "model/IBookPositionInfo.h"
#include "qz/base/RenderLog.h"
#include "qz/base/SessionResult.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {

// Finds the page state that a reader reaches by stepping over a section boundary. A page passes
// the request to its document renderer, which picks the neighbouring section, obtains its cache
// and answers with its first page going forward or its last page going back. followToLastPage is
// the shared last step of the backward cases: it walks the chain of page states to its end.
std::shared_ptr<PageStateSet> RenderDocPage::followToLastPage(std::shared_ptr<PageStateSet> set,
                                                              int flags) {
    if (!set) return nullptr;
    while (auto next = set->nextPage(flags & ~8)) set = next;
    // Bit 8 belongs to this function and is masked out of the walk. Flags of 9 walk with 1 and
    // then have only the last page built, while 8 walks with 0.
    if ((flags & 8) != 0) set->getPage(true);
    return set;
}

std::shared_ptr<PageStateSet> RenderDocPage::getPageInAdjacentSection(bool forward, bool exact,
                                                                      int flags) const {
    // A page without a renderer or a section has no neighbours to offer.
    if (documentRender_ == nullptr || !section_) return nullptr;
    return documentRender_->getPageInAdjacentSection(*this, forward, exact, flags);
}

std::shared_ptr<PageStateSet> DocRenderImpl::getPageInAdjacentSection(const RenderDocPage& page,
                                                                      bool forward, bool exact,
                                                                      int flags) {
    const std::shared_ptr<RenderDocSection>& section = page.getSection();
    if (!section) return nullptr;
    DocRenderImpl* renderer = this;
    const qzsdk::SymbolID sectionId = forward
                                          ? renderer->nextSection(section->getSectionName())
                                          : renderer->previousSection(section->getSectionName());
    auto cache = renderer->getSectionCache(sectionId, exact);
    if (sectionId == 0 || !cache) return nullptr;
    if (forward) return renderer->getFirstPageOfSection(cache, true).getPageStateSet();
    if (!exact) {
        auto last = RenderDocPage::followToLastPage(
            renderer->getFirstPageOfSection(cache, false).getPageStateSet(), 8);
        // Without exact, the end of the chain may merely be as far as pages are known. It is
        // returned only when its record says that the section ends there.
        const auto record = last ? last->getPageRecord() : nullptr;
        return record && record->isLastPageOfSection() ? last : nullptr;
    }
    unsigned start = 0;
    const std::shared_ptr<qzsdk::IBookPositionInfo>& positions = page.getPositionInfo();
    // An answer of 0 means success and fills start; on failure the section is walked from its
    // first page at the end of the function.
    if (positions && positions->getPIDForPosition(page.getStartPosition(), start) == 0) {
        // The last position of the previous section: counting down from this page's start.
        for (int64_t ordinal = start; ordinal >= 0; --ordinal) {
            qzsdk::Position position;
            throwIfError(positions->getPositionForPID(static_cast<unsigned>(ordinal), position),
                         "findLastPositionInPreviousSection", __LINE__);
            qzsdk::SymbolID holder = 0;
            throwIfError(renderer->findSectionContaining(position, holder),
                         "findLastPositionInPreviousSection", __LINE__);
            // Positions outside the wanted section are passed over. If the page starts at 120 and
            // its section at 100, then 119 down to 100 are skipped, and 99 is the first hit when
            // the previous section ends there.
            if (holder != sectionId) continue;
            auto found = renderer->getPageAtPositionInternal(position, flags, qzsdk::Position());
            return RenderDocPage::followToLastPage(found.getPageStateSet(), 9);
        }
        if (isLogLevelEnabled(2)) {
            std::printf(
                "QZ-ERROR:   Failed to find last position in previous section (%d) from %d\n",
                static_cast<int>(sectionId), static_cast<int>(start));
        }
    }
    return RenderDocPage::followToLastPage(
        renderer->getFirstPageOfSection(cache, true).getPageStateSet(), 9);
}

}  // namespace qz
