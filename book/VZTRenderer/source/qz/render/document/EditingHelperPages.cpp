// Which laid-out pages an edit touches.
#include "model/IBookPositionInfo.h"
#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/document/EditingHelper.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/tree/PageQueries.h"
#include "qzsdk/IDigitalBook.h"

namespace qz {

bool EditingHelper::pageShowsAny(PageStateSet& set, const qzsdk::__PositionSet& edited) const {
    if (set.hasValidRange()) {
        std::shared_ptr<qzsdk::IBookPositionInfo> info;
        qzsdk::IDigitalBook* book = renderer_ != nullptr ? renderer_->getDigitalBook() : nullptr;
        // Without a renderer to ask, or without the book's position info, the edit counts as not
        // touching the page.
        if (book == nullptr || book->getBookPositionInfo(info) != 0 || !info) return false;
        const uint32_t first = set.getFirstPid();
        const uint32_t last = set.getLastPid();
        for (const auto& [element, offsets] : edited.ranges()) {
            unsigned pid = 0;
            // The edited range is looked up by its first offset and passed over when that has no
            // id. Both page ends count: on a page of ids 100 to 150, a start at 150 is shown and
            // one at 151 is not.
            if (info->getPIDForPosition(qzsdk::Position(element, offsets.first), pid) != 0) {
                continue;
            }
            if (first <= pid && pid <= last) return true;
        }
        return false;
    }
    if (!set.getPage(true)) return false;
    const auto shown = set.getPositionSet();
    return PositionSetUtils::intersects(shown.get(), &edited);
}

}  // namespace qz
