// The ruby annotations of a book's text, kept apart from it: a structure whose children
// are the ruby elements, each with its `ruby_id`.
#include "model/RubyContent.h"

#include <algorithm>

#include "qzsdk/PropertyList.h"
#include "qzsdk/ResultCodes.h"
#include "writers/IonWriter.h"

namespace qzsdk {

namespace {

// Wraps a structure whose children are ruby elements, and finds, removes and numbers them by
// `ruby_id`. The ids already read are kept in idIndex_, where entry i belongs to child i; lookups
// extend it on demand, under the mutex. This pairing relies on new children going to the end, on
// removals passing through removeRubyElement and on indexed ids staying unchanged. Properties,
// dependencies and output are handed on to the structure.
unsigned rubyIdOf(std::shared_ptr<IStructure> const& element) {
    if (!element) return 0;
    return element->getRawPropertyList()->getProperty(qzSymbol("ruby_id")).asUnsignedInt();
}

}  // namespace

RubyContent::RubyContent(IDigitalBook* book, SymbolID id, bool inlineStructures)
    : VZTObject(book, std::make_shared<VZTIdBase>(id, book)),
      structure_(std::make_shared<Structure>(book, 0)),
      rubyName_(id),
      inlineStructures_(inlineStructures) {
    structure_->setType(qzSymbol("ruby_content"));
    // The structure starts with id 0 and must not be given one automatically; the content's name
    // goes into `ruby_name` instead.
    structure_->setAutoGenerateId(false);
    structure_->setProperty(qzSymbol("ruby_name"), PropertyValue::fromBookSymbol(id));
}

RubyContent::RubyContent(RubyContent const& other)
    : IVZTObject(other),
      IRubyContent(other),
      VZTObject(other),
      structure_(other.structure_->duplicate()),
      rubyName_(other.rubyName_),
      inlineStructures_(other.inlineStructures_) {
    // Const lookups on `other` may be extending its index, so it is read under that object's
    // mutex. The copy has a mutex of its own.
    std::lock_guard<std::mutex> lock(other.mutex_);
    idIndex_ = other.idIndex_;
}

RubyContent::~RubyContent() = default;

std::shared_ptr<IRubyContent> RubyContent::duplicate() const {
    return std::shared_ptr<RubyContent>(new RubyContent(*this));
}

// The index holds the ruby ids of the first children, in child order.
std::shared_ptr<IStructure> RubyContent::getRubyElement(unsigned rubyId) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto const& children = structure_->getChildList();
    for (std::size_t i = 0; i < children.size(); ++i) {
        // At most one id is missing at this point, so one push makes entry i exist. With ids 4, 9,
        // 2 and an empty index, looking for 9 leaves 4, 9 in it, and a later search for 2 reads
        // only the third child. Among equal ids the first child wins.
        if (i == idIndex_.size()) idIndex_.push_back(rubyIdOf(children[i]));
        if (idIndex_[i] == rubyId) return children[i];
    }
    return nullptr;
}

int RubyContent::removeRubyElement(unsigned rubyId) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto const& children = structure_->getChildList();
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (i == idIndex_.size()) {
            // This child has no index entry yet, so removing it leaves nothing to erase.
            if (rubyIdOf(children[i]) == rubyId)
                return structure_->removeChild(static_cast<unsigned>(i));
            idIndex_.push_back(rubyIdOf(children[i]));
        } else if (idIndex_[i] == rubyId) {
            if (int rc = structure_->removeChild(static_cast<unsigned>(i)); rc != 0) return rc;
            // Done only after the child is really gone, to keep positions paired. Removing 9 from
            // 4, 9, 2 leaves 4, 2 in both; a leftover 9 would shift every later id to the wrong
            // child.
            idIndex_.erase(idIndex_.begin() + static_cast<std::ptrdiff_t>(i));
            return 0;
        }
    }
    return result::kNotFound;
}

unsigned RubyContent::getNextFreeRubyID() const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto const& children = structure_->getChildList();
    unsigned largest = 0;
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (i == idIndex_.size()) idIndex_.push_back(rubyIdOf(children[i]));
        largest = std::max(largest, idIndex_[i]);
    }
    // Gaps are not reused: ids 4, 9, 2 give 10, and no children give 1. Nothing is reserved, so a
    // second call before an element is added returns the same number.
    return largest + 1;
}

unsigned RubyContent::countRubyElements() const {
    return static_cast<unsigned>(structure_->getChildList().size());
}

int RubyContent::setNewVztID() {
    SymbolID symbol = 0;
    if (int rc = setNewVZTIDSymbol(symbol); rc != 0) return rc;
    // The member and the property both repeat the object's id, so they change along with it.
    rubyName_ = symbol;
    return setProperty(qzSymbol("ruby_name"), PropertyValue::fromBookSymbol(symbol));
}

SymbolID RubyContent::getObjectType() {
    return qzSymbol("ruby_content");
}

int RubyContent::getDependencies(VZTObjectInfoList& out) {
    int result = getOwnedStructureDependencies(*structure_, inlineStructures_, out);
    if (result != 0) return result;
    return appendAuxiliaryDataDependencies(out);
}

int RubyContent::collectInlineDependencies(VZTObjectInfoList& out) {
    // Passes true whatever inlineStructures_ says, which is the difference from getDependencies.
    if (int rc = getOwnedStructureDependencies(*structure_, true, out); rc != 0) return rc;
    return appendAuxiliaryDataDependencies(out);
}

int RubyContent::collectStructureDependencies(std::shared_ptr<IStructure> const& structure,
                                              VZTObjectInfoSet& out) {
    // The namespace is spelled out because the bare name would find this member and call it
    // without end.
    return qzsdk::collectStructureDependencies(structure, out);
}

int RubyContent::serialize(std::shared_ptr<IonWriter>& writer, bool writeInline) {
    if (!writer) return result::kMissingArgument;
    // The structure adds its own `structure` annotation after this one.
    if (writer->addAnnotation(qzSymbol("ruby_content")) != 0) return IonWriter::kWriteFailed;
    // Either the caller's flag or the object's own setting is enough to have the structures
    // written inline.
    return structure_->serialize(writer, writeInline || inlineStructures_);
}

int RubyContent::setProperty(PropertyName name, PropertyValue const& value) {
    return structure_->setProperty(name, value);
}

int RubyContent::getProperty(PropertyName name, PropertyValue& out) {
    return structure_->getProperty(name, out);
}

}  // namespace qzsdk
