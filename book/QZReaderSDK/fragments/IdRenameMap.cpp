// Names of objects as a fragment spells them, mapped to the names they take in the book,
// for reading fragments of another book into this one.
#include "fragments/IdRenameMap.h"

#include "qzsdk/ISymbolTable.h"

namespace qzsdk {

int IdRenameMap::addMapping(std::string const& name, std::string const& newName) {
    if (!holdsMap_) return 1;
    names_[name] = newName;
    return 0;
}

bool IdRenameMap::sourceText(SymbolID id, std::string& out) const {
    if (sourceTable_ == nullptr) return false;
    unsigned length = 0;
    char const* text = sourceTable_->symbolToString(id, &length);
    if (text == nullptr || length == 0) return false;
    out.assign(text, length);
    return true;
}

}  // namespace qzsdk
