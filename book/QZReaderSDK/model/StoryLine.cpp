// A flow of content named by its `story_name`: its properties and content live in a
// structure of its own.
#include "model/StoryLine.h"

#include "qzsdk/ResultCodes.h"
#include "writers/IonWriter.h"

namespace qzsdk {

namespace {}

// Wraps a structure of type `storyline` and hands property access and the writing of content to
// it. The story name is held twice, in storyName_ and as the structure's `story_name`; the
// constructor and setNewVztID set both, and getStoryName fills the field from the property while
// it is 0. inlineStructures_ steers getDependencies and serialize alike, so structures written
// inside the fragment are not also reported as fragments to fetch.
StoryLine::StoryLine(IDigitalBook* book, SymbolID id, bool inlineStructures)
    : VZTObject(book, std::make_shared<VZTIdBase>(id, book)),
      structure_(std::make_shared<Structure>(book, 0)),
      storyName_(id),
      inlineStructures_(inlineStructures) {
    structure_->setType(qzSymbol("storyline"));
    // The structure is built with id 0 and so has no `vzt_id`. With generation on,
    // Structure::serialize would make one and write it into the story line.
    structure_->setAutoGenerateId(false);
    structure_->setProperty(qzSymbol("story_name"), PropertyValue::fromBookSymbol(id));
}

// Only the structure is duplicated. The lists of children and plug-ins are copied as shared
// pointers, so both story lines refer to the same objects.
StoryLine::StoryLine(StoryLine const& other)
    : IVZTObject(other),
      IStoryLine(other),
      VZTObject(other),
      structure_(other.structure_->duplicate()),
      storyName_(other.storyName_),
      children_(other.children_),
      plugins_(other.plugins_),
      inlineStructures_(other.inlineStructures_) {}

StoryLine::~StoryLine() = default;

std::shared_ptr<IStoryLine> StoryLine::duplicate() const {
    return std::shared_ptr<StoryLine>(new StoryLine(*this));
}

// 0 stands for a name not known yet. A property that is missing or no symbol leaves it 0, and the
// next call looks again.
SymbolID StoryLine::getStoryName() {
    if (storyName_ == 0) {
        PropertyValue name;
        structure_->getProperty(qzSymbol("story_name"), name);
        storyName_ = name.isSymbol() ? name.getPayload() : 0;
    }
    return storyName_;
}

int StoryLine::setNewVztID() {
    SymbolID symbol = 0;
    if (int rc = setNewVZTIDSymbol(symbol); rc != 0) return rc;
    storyName_ = symbol;
    return setProperty(qzSymbol("story_name"), PropertyValue::fromBookSymbol(symbol));
}

SymbolID StoryLine::getObjectType() {
    return qzSymbol("storyline");
}

int StoryLine::getDependencies(VZTObjectInfoList& out) {
    int result = getOwnedStructureDependencies(*structure_, inlineStructures_, out);
    if (result != 0) return result;
    return appendAuxiliaryDataDependencies(out);
}

int StoryLine::collectInlineDependencies(VZTObjectInfoList& out) {
    if (int rc = getOwnedStructureDependencies(*structure_, true, out); rc != 0) return rc;
    return appendAuxiliaryDataDependencies(out);
}

int StoryLine::collectStructureDependencies(std::shared_ptr<IStructure> const& structure,
                                            VZTObjectInfoSet& out) {
    // The qualifier selects the free function. Without it the name would find this method, which
    // would call itself without end.
    return qzsdk::collectStructureDependencies(structure, out);
}

int StoryLine::serialize(std::shared_ptr<IonWriter>& writer, bool writeInline) {
    if (!writer) return result::kMissingArgument;
    // The structure's type is `storyline`, so this is the value's only annotation.
    if (writer->addAnnotation(qzSymbol("storyline")) != 0) return IonWriter::kWriteFailed;
    return structure_->serialize(writer, writeInline || inlineStructures_);
}

int StoryLine::setProperty(PropertyName name, PropertyValue const& value) {
    return structure_->setProperty(name, value);
}

int StoryLine::getProperty(PropertyName name, PropertyValue& out) {
    return structure_->getProperty(name, out);
}

}  // namespace qzsdk
