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
