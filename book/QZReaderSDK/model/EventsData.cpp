// A style event: a range inside a structure's text (an offset and a length, in characters
// or as a rectangle) with properties of its own.
#include "model/EventsData.h"

#include <algorithm>

#include "model/RubyContent.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/ResultCodes.h"
#include "writers/IonWriter.h"

namespace qzsdk {

namespace {

// Stores a style event's range as two ElementOffset values, with its styling in a property list,
// and writes, resolves and follows references from them. The kind of each offset decides how it is
// written: a number, a two-field struct or a blob. Ruby lookups start from the same range and
// property list, narrow the range for a single ruby entry and then fetch the element through the
// book content. That last step needs the property list to be bound to a book; without one the
// lookup gives null.
constexpr int kEventsDataWriteFailed = IonWriter::kWriteFailed;

// The caller picks the names of the two point fields, so one function writes a position as left
// and top and a size as width and height. They are used only for the Point kind.
int writeOffset(IonWriter& writer, SymbolID field, ElementOffset const& offset, SymbolID first,
                SymbolID second) {
    switch (offset.kind()) {
        case ElementOffset::Scalar:
            return writer.writeInt64(field, static_cast<long long>(offset.value())) == 0
                       ? 0
                       : kEventsDataWriteFailed;
        case ElementOffset::Point: {
            double x = 0, y = 0;
            offset.asPoint(x, y);
            if (writer.startContainer(field, tid_STRUCT) != 0 ||
                writer.writeFloat(first, static_cast<float>(x)) != 0 ||
                writer.writeFloat(second, static_cast<float>(y)) != 0 ||
                writer.finishContainer() != 0) {
                return kEventsDataWriteFailed;
            }
            return 0;
        }
        default: {
            // Raw bytes are kept as they were read; other kinds store none.
            ElementOffset::OffsetStorage const& storage = offset.storage();
            static unsigned char const kNone = 0;
            unsigned char const* bytes = storage.data();
            int length = static_cast<int>(storage.size());
            // Empty storage may have no data pointer, so the writer is given a valid address with
            // length 0 and writes an empty blob.
            if (bytes == nullptr) {
                bytes = &kNone;
                length = 0;
            }
            return writer.writeBlob(field, bytes, length) == 0 ? 0 : kEventsDataWriteFailed;
        }
    }
}

}  // namespace

// Both offsets start as raw with no bytes, so an event that is never given a range is written with
// two empty blobs.
EventsData::EventsData(IDigitalBook* book)
    : properties_(std::make_shared<__PropertyList>(book)),
      offset_(ElementOffset::Raw, ElementOffset::OffsetStorage()),
      length_(ElementOffset::Raw, ElementOffset::OffsetStorage()) {}

EventsData::~EventsData() = default;

// The event keeps ownership of the returned list, so callers must not delete the pointer.
__PropertyList* EventsData::setProperties() {
    // Without a target there is no book to bind a new list to.
    if (!properties_) properties_ = std::make_shared<__PropertyList>(nullptr);
    return properties_.get();
}

// A ruby_id on the event itself means one ruby and hides any ruby_id_list; otherwise the count is
// the length of that list.
unsigned EventsData::getRubyCount() const {
    if (!properties_) return 0;
    if (properties_->hasProperty(qzSymbol("ruby_id"), false)) return 1;
    std::vector<PropertyValue> const* ids = nullptr;
    if (properties_->getProperty(qzSymbol("ruby_id_list")).asList(&ids) && ids != nullptr) {
        return static_cast<unsigned>(ids->size());
    }
    return 0;
}

// Despite its name, end receives a length, not a position. Both outputs are set as soon as there
// is a property list, so they may hold the event's range even when null is returned.
std::shared_ptr<IStructure> EventsData::getRubyContent(SymbolID, unsigned index,
                                                       ElementOffset& start,
                                                       ElementOffset& end) const {
    if (!properties_) return nullptr;
    start = offset_;
    end = length_;
    SymbolID name = 0;
    __PropertyList const* source = properties_.get();
    std::shared_ptr<__PropertyList> entry;
    std::vector<PropertyValue> const* rubies = nullptr;
    PropertyValue list = properties_->getProperty(qzSymbol("ruby_id_list"));
    if (list.asList(&rubies) && rubies != nullptr && !rubies->empty()) {
        // An index past the end falls back to the last entry: with 3 entries, index 7 gives entry
        // 2.
        entry = (*rubies)[std::min<std::size_t>(index, rubies->size() - 1)].asPropertyList();
        if (entry) {
            name = entry->getProperty(qzSymbol("ruby_name")).getPayload();
            PropertyValue offset = entry->getProperty(qzSymbol("offset"));
            if (!offset.isUnset()) {
                // An entry's offset counts from the start of the event, while its length replaces
                // the event's length. An event at 10 with an entry of offset 4 and length 2 gives
                // start 14 and end 2.
                start = ElementOffset::scalar(offset_.value() + offset.asUnsignedInt());
            }
            PropertyValue length = entry->getProperty(qzSymbol("length"));
            if (!length.isUnset()) end = ElementOffset::scalar(length.asUnsignedInt());
            source = entry.get();
        }
    }
    // An entry without a ruby_name takes the one on the event, yet the ruby_id is still read from
    // the entry, because source already points at it.
    if (name == 0) name = properties_->getProperty(qzSymbol("ruby_name")).getPayload();
    if (name == 0) return nullptr;
    unsigned rubyId = source->getProperty(qzSymbol("ruby_id")).asUnsignedInt();
    auto* book = const_cast<IDigitalBook*>(properties_->getBook());
    std::shared_ptr<IBookContent> content;
    // Id 0 counts as no ruby, the same as a missing book or missing content.
    if (rubyId == 0 || book == nullptr || book->getBookContent(content) != 0 || !content) {
        return nullptr;
    }
    std::shared_ptr<IRubyContent> ruby;
    if (content->getRubyContent(ruby, name, nullptr) != 0 || !ruby) return nullptr;
    return ruby->getRubyElement(rubyId);
}

EventsData EventsData::cloneResolved(EventsData const& event,
                                     ICondition::IConditionContext const* context) {
    EventsData copy = event;
    if (event.properties_ && event.properties_->hasConditionalProperties()) {
        // Resolving changes the list in place, so it is done on a duplicate and the given event
        // keeps its conditions for another context. Events without conditional properties skip
        // that cost.
        copy.properties_ = event.properties_->duplicate();
        copy.properties_->resolveConditionalProperties(context);
    }
    return copy;
}

// The range is written first and the properties follow inside the same struct. An event without a
// property list is still valid and consists of offset and length alone.
int EventsData::writeEvent(std::shared_ptr<IonWriter>& writer) const {
    if (!writer) return result::kMissingArgument;
    if (writer->startContainer(0, tid_STRUCT) != 0) return kEventsDataWriteFailed;
    if (int rc =
            writeOffset(*writer, qzSymbol("offset"), offset_, qzSymbol("left"), qzSymbol("top"));
        rc != 0) {
        return rc;
    }
    if (int rc = writeOffset(*writer, qzSymbol("length"), length_, qzSymbol("width"),
                             qzSymbol("height"));
        rc != 0) {
        return rc;
    }
    if (properties_) {
        if (int rc = writer->writePropertyList(0, properties_, false); rc != 0) return rc;
    }
    return writer->finishContainer() == 0 ? 0 : kEventsDataWriteFailed;
}

int EventsData::getEventDependencies(VZTObjectInfoList& out) const {
    // Each pair gives a property and the type of the object it refers to. The two can differ:
    // link_to names an anchor, and ruby_name a ruby_content.
    static constexpr std::pair<SymbolID, SymbolID> kReferences[] = {
        {qzSymbol("style"), qzSymbol("style")},
        {qzSymbol("link_to"), qzSymbol("anchor")},
        {qzSymbol("ruby_name"), qzSymbol("ruby_content")}};
    if (!properties_) return 0;
    for (auto const& [property, type] : kReferences) {
        if (properties_->hasProperty(property, true)) {
            // The property's symbol is used directly as the id of the object. References are
            // appended as found, so an object used by several events appears in out several times.
            out.push_back(std::make_shared<VZTObjectInfo>(
                properties_->getProperty(property).getPayload(), type));
        }
    }
    return 0;
}

}  // namespace qzsdk
