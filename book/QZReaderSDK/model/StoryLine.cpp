#include "model/StoryLine.h"

#include <set>

namespace qzsdk {

namespace {
constexpr int kNotSupported = 15;
}

StoryLine::StoryLine(IDigitalBook* book, SymbolID id, bool inlineStructures)
    : VZTObject(book, std::make_shared<VZTIdBase>(id, book)),
      structure_(std::make_shared<Structure>(book, 0)),
      storyName_(id),
      inlineStructures_(inlineStructures) {
    structure_->setType(qzSymbol("storyline"));
    structure_->setAutoGenerateId(false);
    structure_->setProperty(qzSymbol("story_name"), PropertyValue::fromBookSymbol(id));
}

StoryLine::~StoryLine() = default;

SymbolID StoryLine::getStoryName() {
    if (storyName_ == 0) {
        PropertyValue name;
        structure_->getProperty(qzSymbol("story_name"), name);
        storyName_ = name.isSymbol() ? name.getPayload() : 0;
    }
    return storyName_;
}

SymbolID StoryLine::getObjectType() {
    return qzSymbol("storyline");
}

int StoryLine::getDependencies(VZTObjectInfoList& out) {
    if (!inlineStructures_) {
        int result = structure_->getDependencies(out);
        if (result != 0) return result;
        return appendAuxiliaryDataDependencies(out);
    }
    // Structures written inside this fragment are no fragments of their own: only what
    // they name outside it counts.
    VZTObjectInfoList all;
    int result = structure_->getDependencies(all);
    if (result != 0) return result;
    std::vector<std::shared_ptr<IStructure>> below;
    result = structure_->collectDescendants(below);
    if (result != 0) return result;
    for (auto const& structure : below) {
        result = structure->getDependencies(all);
        if (result != 0) return result;
    }
    std::set<std::pair<SymbolID, SymbolID>> seen;
    for (auto const& info : all) {
        if (info->getType() == qzSymbol("structure")) continue;
        if (seen.emplace(info->getType(), info->getId()).second) out.push_back(info);
    }
    return appendAuxiliaryDataDependencies(out);
}

int StoryLine::serialize(std::shared_ptr<IonWriter>&, bool) {
    return kNotSupported;
}

int StoryLine::setProperty(PropertyName name, PropertyValue const& value) {
    return structure_->setProperty(name, value);
}

int StoryLine::getProperty(PropertyName name, PropertyValue& out) {
    return structure_->getProperty(name, out);
}

}  // namespace qzsdk
