// The in-memory decoration source: queries by range or by element, pending additions and
// removals applied in one step, and the listener that turns taps on decorations into a
// selection and a queued removal.
#include "qz/render/resources/ContentDecorationProvider.h"

#include <stdexcept>

#include "model/IBookPositionInfo.h"
#include "qz/render/resources/StyleStorage.h"
#include "qz/render/layout/IDocument.h"
#include "qz/base/SessionResult.h"
#include "qzsdk/IDigitalBook.h"

namespace qz {

namespace {

// Holds decorations in memory and answers queries about them, by position id where the book can
// map the positions and by element otherwise. Additions and removals wait in pending lists;
// applyPendingChanges moves them into the applied list, which is the one queries read, and then
// reports them to the listener. The applied list and the listener have separate locks. The click
// handler at the end feeds this cycle by queuing a removal for a tapped decoration.
constexpr uint32_t kProviderGraphicalBit = 0x2000000;

// Fails early, at construction, if there is no document, no book or no position information.
std::shared_ptr<qzsdk::IBookPositionInfo> providerPositionInfo(IDocument* document) {
    if (document == nullptr) {
        throw std::invalid_argument(formatExceptionMessage("getPositionInfo", 29));
    }
    qzsdk::IDigitalBook* book = document->getDigitalBook();
    if (book == nullptr) throw QZException(1005, formatExceptionMessage("getPositionInfo", 32));
    std::shared_ptr<qzsdk::IBookPositionInfo> info;
    throwIfError(book->getBookPositionInfo(info), "getPositionInfo", 35);
    return info;
}

// Reduces each span to its range, with the style id as the kind; the payload is not passed on.
std::vector<ChangedDecoration> changedDecorations(const std::vector<PositionSpan>& spans) {
    std::vector<ChangedDecoration> out;
    out.reserve(spans.size());
    for (const PositionSpan& s : spans) {
        out.push_back({s.first, s.last, static_cast<int32_t>(s.styleId)});
    }
    return out;
}

bool samePositionEnds(const qzsdk::Position& a, const qzsdk::Position& b) {
    return a.getElementID() == b.getElementID() && a.getElementOffset() == b.getElementOffset();
}

}  // namespace

bool PositionSpan::sameAs(const PositionSpan& other) const {
    return samePositionEnds(first, other.first) && samePositionEnds(last, other.last) &&
           styleId == other.styleId;
}

ContentDecorationProvider::ContentDecorationProvider(IDocument* document)
    : positionInfo_(providerPositionInfo(document)) {}

bool ContentDecorationProvider::matchesByElement(const PositionSpan& span,
                                                 const qzsdk::Position& first,
                                                 uint32_t styleFilter) const {
    // Only the element of the first position is compared here; offsets and the end of the query
    // range play no part.
    if (span.first.getElementID() != first.getElementID()) return false;
    if (styleFilter != 0 && span.styleId != styleFilter) return false;
    // Without position ids a span's extent cannot be compared, so only spans ending in a point
    // offset or carrying the graphical bit match. A style id of 0x2000005 has that bit, 0x5 does
    // not.
    return span.last.getElementOffset().kind() == qzsdk::ElementOffset::Point ||
           (span.styleId & kProviderGraphicalBit) != 0;
}

bool ContentDecorationProvider::matchesByRange(const PositionSpan& span, uint32_t first,
                                               uint32_t last, uint32_t styleFilter) const {
    unsigned a = 0;
    unsigned b = 0;
    // A span whose ends cannot be mapped to ids is left out of a range query.
    if (positionInfo_->getPIDForPosition(span.first, a) != 0 ||
        positionInfo_->getPIDForPosition(span.last, b) != 0) {
        return false;
    }
    if (styleFilter != 0 && span.styleId != styleFilter) return false;
    // Both ends are inclusive: a span over 10 to 20 matches a query for 20 to 30, but not one for
    // 21 to 30.
    return a <= last && b >= first;
}

size_t ContentDecorationProvider::getDecorations(const qzsdk::Position& first,
                                                 const qzsdk::Position& last, uint32_t styleFilter,
                                                 PositionSpan** out) {
    std::lock_guard<std::mutex> lock(listLock_);
    *out = nullptr;
    unsigned from = 0;
    unsigned to = 0;
    // If either end of the query has no id, the whole query falls back to matching by element.
    const bool byRange = positionInfo_ && positionInfo_->getPIDForPosition(first, from) == 0 &&
                         positionInfo_->getPIDForPosition(last, to) == 0;
    std::vector<const PositionSpan*> found;
    for (const PositionSpan& span : applied_) {
        const bool match = byRange ? matchesByRange(span, from, to, styleFilter)
                                   : matchesByElement(span, first, styleFilter);
        if (match) found.push_back(&span);
    }
    if (found.empty()) return 0;
    // The caller gets copies, so its array stays valid when later changes alter the applied list.
    // When nothing matches, the out pointer stays null.
    auto* copies = new PositionSpan[found.size()];
    for (size_t i = 0; i < found.size(); ++i) copies[i] = *found[i];
    *out = copies;
    return found.size();
}

void ContentDecorationProvider::setListener(IContentDecorationListener* listener) {
    // This lock is also held while the listener is being called, so a change of listener waits for
    // a running notification. A listener must not call this from its callback, as the mutex is not
    // recursive.
    std::lock_guard<std::mutex> lock(listenerLock_);
    listener_ = listener;
}

void ContentDecorationProvider::releaseDecorations(PositionSpan* spans, size_t count) {
    (void)count;
    // Pairs with the array new in getDecorations, so only arrays from there belong here.
    delete[] spans;
}

void ContentDecorationProvider::addDecoration(const qzsdk::Position& first,
                                              const qzsdk::Position& last, uint32_t styleId,
                                              std::shared_ptr<BasePayload> payload) {
    pendingAdditions_.push_back({std::move(payload), first, last, styleId});
}

void ContentDecorationProvider::removeDecoration(const PositionSpan& span) {
    std::lock_guard<std::mutex> lock(listLock_);
    // Looks only at applied decorations: one still waiting among the additions is not found, and
    // the call then does nothing.
    for (const PositionSpan& s : applied_) {
        if (s.sameAs(span)) {
            pendingRemovals_.push_back(s);
            return;
        }
    }
}

void ContentDecorationProvider::applyPendingChanges() {
    std::vector<PositionSpan> added;
    std::vector<PositionSpan> removed;
    {
        std::lock_guard<std::mutex> lock(listLock_);
        for (const PositionSpan& r : pendingRemovals_) {
            for (auto it = applied_.begin(); it != applied_.end(); ++it) {
                if (it->sameAs(r)) {
                    applied_.erase(it);
                    // Each removal takes out one equal span, so duplicates need one removal
                    // apiece. Leaving the loop is also required because erase invalidates the
                    // iterator.
                    break;
                }
            }
        }
        // The additions are copied into the applied list before the next line moves them away for
        // the report.
        applied_.insert(applied_.end(), pendingAdditions_.begin(), pendingAdditions_.end());
        added = std::move(pendingAdditions_);
        removed = std::move(pendingRemovals_);
        pendingAdditions_.clear();
        pendingRemovals_.clear();
    }
    // The list lock is already released here, so the listener can query decorations from its
    // callback.
    std::lock_guard<std::mutex> lock(listenerLock_);
    if (listener_ == nullptr) return;
    const std::vector<ChangedDecoration> a = changedDecorations(added);
    const std::vector<ChangedDecoration> r = changedDecorations(removed);
    listener_->decorationsChanged(a.empty() ? nullptr : a.data(), a.size(),
                                  r.empty() ? nullptr : r.data(), r.size());
}

int ContentDecorationClickLogger::onDecorationEvent(const PositionSpan& span, const Event& event) {
    (void)event;
    // Without a live style storage and a selection handler the tap selects and removes nothing,
    // but the return value is unaffected.
    if (const std::shared_ptr<StyleStorage> storage = styleStorage_.lock(); storage && select_) {
        const uint32_t kind = StyleStorage::resolveStyleId(*storage, span.styleId);
        switch (kind) {
            case 3:
            case 4:
            case 7:
            case StyleStorage::kHighlightKind:
            case StyleStorage::kGraphicalHighlightKind:
            case StyleStorage::kUnderlineKind:
                select_(span.first, span.last, 0);
                // This only queues the removal; the decoration keeps showing up in queries until
                // applyPendingChanges runs.
                if (provider_ != nullptr) provider_->removeDecoration(span);
                break;
            default:
                break;
        }
    }
    // Any nonzero style id reports the event as consumed, including kinds the switch ignores.
    return span.styleId != 0 ? 1 : 0;
}

}  // namespace qz
