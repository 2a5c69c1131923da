// The core objects shared by the book's model objects and the interactive elements: an id,
// a type, a modified/deleted state and a place in the book's object cache.
#include "model/CoreObject.h"

namespace qzsdk {

int ICoreObjectID::getInstance(std::string const& text, std::shared_ptr<ICoreObjectID>& out) {
    out = std::make_shared<CoreObjectID>(text);
    return 0;
}

bool CoreObjectID::equals(std::shared_ptr<ICoreObjectID> const& other) const {
    if (!other) return false;
    std::string text;
    other->toString(text);
    return text == text_;
}

bool CoreObjectType::equals(std::shared_ptr<ICoreObjectType> const& other) const {
    if (!other) return false;
    std::string name;
    other->toString(name);
    return name == name_;
}

}  // namespace qzsdk
