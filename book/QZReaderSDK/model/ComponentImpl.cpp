// A component: an instance with properties and named parameters, each parameter a story
// line of content, given inline in the fragment or by reference to a story line.
#include "model/ComponentImpl.h"

#include "model/StoryLine.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"

namespace qzsdk {

ComponentImpl::ComponentImpl(IDigitalBook* book)
    : parameters_(10), properties_(createNewPropertyList(book)), book_(book) {}

std::shared_ptr<StoryLine> ComponentImpl::getOrCreateParameterStoryLine(SymbolID name) {
    auto& storyLine = parameters_[name];
    if (!storyLine) storyLine = std::make_shared<StoryLine>(book_, 0, true);
    return storyLine;
}

std::shared_ptr<IStoryLine> ComponentImpl::getParameterStoryLine(SymbolID name) {
    if (auto it = parameters_.find(name); it != parameters_.end()) return it->second;
    if (!properties_ || !properties_->hasProperty(name, true) || !book_) return nullptr;
    PropertyValue reference = properties_->getProperty(name);
    if (!reference.isSymbol()) return nullptr;
    std::shared_ptr<IBookContent> content;
    if (book_->getBookContent(content) != 0 || !content) return nullptr;
    std::shared_ptr<IStoryLine> storyLine;
    if (content->getStoryLine(storyLine, reference.getPayload()) != 0) return nullptr;
    return storyLine;
}

}  // namespace qzsdk
