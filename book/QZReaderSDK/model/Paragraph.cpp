// Paragraphs of a structure's text: slicing, embedded objects, events and word boundaries.
#include "model/Paragraph.h"

#include <algorithm>
#include "qzsdk/ResultCodes.h"

namespace qzsdk {

namespace {

constexpr int kUnusable = 38;
constexpr unsigned char kObjectReplacement[] = {0xEF, 0xBF, 0xBC};
constexpr unsigned char kZeroWidthSpace[] = {0xE2, 0x80, 0x8B};

}  // namespace

// The buffer starts empty with its encoding set to UTF-8, which the raw UTF-8 bytes appended for
// embedded objects rely on.
__Paragraph::__Paragraph(unsigned start, std::shared_ptr<__PropertyList> properties, ElementID id)
    : text_(nullptr, 0, qzds::UTF8),
      properties_(std::move(properties)),
      elementId_(id),
      start_(start) {}

// Event offsets still count from the source's first character, not from `first`. The word
// boundaries stay empty, so getWordBoundaryList() on a slice answers kNotFound.
__Paragraph::__Paragraph(__Paragraph const* source, unsigned first, unsigned count)
    : text_(source->text_, first, count, true),
      properties_(source->properties_),
      events_(source->events_),
      elementId_(source->elementId_),
      start_(source->start_) {}

std::shared_ptr<__Paragraph> __Paragraph::slice(unsigned first, unsigned count) const {
    unsigned length = charLength();
    // `first` is cut before `count`, so the unsigned `length - first` cannot wrap. With 10
    // characters, slice(8, 5) yields 2 and slice(12, 5) yields none.
    if (first > length) first = length;
    if (count > length - first) count = length - first;
    return std::make_shared<__Paragraph>(this, first, count);
}

void __Paragraph::appendEmbeddedObject(std::shared_ptr<IStructure> structure) {
    if (!structure) {
        text_.appendText(kZeroWidthSpace, sizeof kZeroWidthSpace);
        return;
    }
    text_.appendText(kObjectReplacement, sizeof kObjectReplacement);
    EventsData event(nullptr);
    event.setPropertyList(nullptr);
    event.setTarget(std::move(structure));
    // The character is already in the text here, so its index is the last one: appended to 4
    // characters, it gets offset 4. Its three bytes count as one character.
    event.setOffset(ElementOffset::scalar(charLength() - 1));
    event.setLength(ElementOffset::scalar(1));
    events_.push_back(std::move(event));
}

int __Paragraph::getWordBoundaryList(std::vector<WordBoundary>& out) const {
    // `out` keeps its old content when there is nothing to return.
    if (wordBoundaries_.empty()) return result::kNotFound;
    out = wordBoundaries_;
    return 0;
}

int __Paragraph::setWordBoundaryList(std::vector<WordBoundary> const& boundaries) {
    // Because an empty list is refused, a list once set can be replaced but not cleared here.
    if (boundaries.empty()) return kUnusable;
    wordBoundaries_ = boundaries;
    return 0;
}

void __Paragraph::mergeEvents(std::vector<std::shared_ptr<__Paragraph>> const& paragraphs,
                              std::vector<EventsData> const* events) {
    if (events == nullptr || events->empty() || paragraphs.empty()) return;
    std::size_t p = 0;
    unsigned base = 0;
    unsigned plen = paragraphs[0]->charLength();
    for (EventsData const& event : *events) {
        EventsData piece = event;
        // `off` is unsigned and `base` never moves back, hence the need for events in offset
        // order.
        unsigned off = event.getOffset().value() - base;
        unsigned rem = event.getLength().value();
        while (off >= plen) {
            base += plen;
            if (++p == paragraphs.size())
                return;  // this event and the later ones are past the text
            off -= plen;
            plen = paragraphs[p]->charLength();
        }
        // `q` walks ahead while `p` stays, so the next event may start in the same paragraph. With
        // paragraphs of 5 and 4 characters, an event at 3 of length 4 becomes (3, 2) in the first
        // and (0, 2) in the second.
        for (std::size_t q = p; rem != 0;) {
            unsigned room = paragraphs[q]->charLength() - off;
            unsigned length = std::min(room, rem);
            piece.setOffset(ElementOffset::scalar(off));
            piece.setLength(ElementOffset::scalar(length));
            paragraphs[q]->events_.push_back(piece);
            if (length == rem || ++q == paragraphs.size()) break;
            off = 0;
            rem -= length;
        }
    }
}

}  // namespace qzsdk
