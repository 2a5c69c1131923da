// A named target of links: a position in the book, or through its properties something
// outside it. Its object id is its anchor name.
#include "model/Anchor.h"

#include "qzsdk/PropertyList.h"
#include "qzsdk/ResultCodes.h"
#include "qzsdk/SerializedPosition.h"
#include "writers/IonWriter.h"

namespace qzsdk {

namespace {
constexpr int kWriteFailed = IonWriter::kWriteFailed;
}  // namespace

Anchor::Anchor(SymbolID const& name, std::shared_ptr<__PropertyList> const& properties,
               IDigitalBook* book)
    : VZTObject(book, std::make_shared<VZTIdBase>(name, book)),
      properties_(properties),
      book_(book),
      position_(0, ElementOffset::scalar(0)) {
    setAnchorName(name);
}

Anchor::Anchor(std::shared_ptr<__PropertyList> const& properties, IDigitalBook* book)
    : VZTObject(book),
      properties_(properties),
      book_(book),
      position_(0, ElementOffset::scalar(0)) {}

Anchor::~Anchor() = default;

int Anchor::getPosition(Position& out) const {
    if (position_.getElementID() == 0) return result::kInvalidArgument;
    out = position_;
    return 0;
}

int Anchor::setPosition(Position const& position) {
    position_ = position;
    return 0;
}

int Anchor::setPropertyList(std::shared_ptr<__PropertyList> const& list) {
    properties_ = list;
    return 0;
}

void Anchor::setAnchorName(SymbolID const& name) {
    name_ = name;
    setProperty(qzSymbol("anchor_name"), PropertyValue::fromBookSymbol(name));
}

int Anchor::setNewVztID() {
    SymbolID symbol = 0;
    if (int rc = setNewVZTIDSymbol(symbol); rc != 0) return rc;
    setAnchorName(symbol);
    return 0;
}

SymbolID Anchor::getObjectType() {
    return qzSymbol("anchor");
}

int Anchor::getDependencies(VZTObjectInfoList& out) {
    return appendAuxiliaryDataDependencies(out);
}

int Anchor::serialize(std::shared_ptr<IonWriter>& writer, bool) {
    if (!writer) return result::kMissingArgument;
    if (writer->addAnnotation(qzSymbol("anchor")) != 0 ||
        writer->startContainer(0, tid_STRUCT) != 0) {
        return kWriteFailed;
    }
    // The name goes into the list before it is written: a list given to the anchor after
    // it was named would otherwise be written without it, and read back nameless.
    setProperty(qzSymbol("anchor_name"), PropertyValue::fromBookSymbol(name_));
    // A property that cannot be written does not keep the position from being written.
    int held = writer->writePropertyList(0, properties_, false);
    if (position_.getElementID() != 0) {
        if (writer->writeFieldName(qzSymbol("position")) != 0) return kWriteFailed;
        if (int rc = writePosition(position_, *writer); rc != 0) return rc;
    }
    if (writer->finishContainer() != 0) return kWriteFailed;
    return held;
}

int Anchor::setProperty(PropertyName name, PropertyValue const& value) {
    if (!properties_) properties_ = std::make_shared<__PropertyList>(book_);
    properties_->setProperty(name, value);
    return 0;
}

int Anchor::getProperty(PropertyName name, PropertyValue& out) {
    if (properties_) out = properties_->getProperty(name);
    return 0;
}

}  // namespace qzsdk
