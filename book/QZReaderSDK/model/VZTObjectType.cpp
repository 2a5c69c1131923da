// The type of a model object: its fragment-type symbol, named through the book.
#include "model/VZTObjectType.h"

#include "model/VZTIdBase.h"

namespace qzsdk {

bool VZTObjectType::equals(std::shared_ptr<ICoreObjectType> const& other) const {
    if (!other) return false;
    std::string mine, theirs;
    toString(mine);
    other->toString(theirs);
    return mine == theirs;
}

void VZTObjectType::toString(std::string& out) const { out = symbolText(book_, type_); }

}  // namespace qzsdk
