// What a storage's writer pool shares with the fragment writers it makes: how element ids
// are handed out for object ids that the storage's own symbol table does not know.
#pragma once

#include <string>
#include <utility>

#include "qzsdk/SymbolIDs.h"

namespace qzsdk {

class IdTranslationContext {
  public:
    // Write assigned element ids as integers annotated "vzt_id" instead of the id text.
    static constexpr unsigned kWriteAssignedIdsAsIntegers = 4;

    virtual ~IdTranslationContext() = default;
    virtual unsigned getFlags() const = 0;
    // A new element id for the object id text, with true; 0 or an SDK code.
    virtual int assignElementID(std::string const& text, std::pair<ElementID, bool>& out) = 0;
};

}  // namespace qzsdk
