// The books whose resources hold the pictures of the built-in icons: added by path (the
// session adds the one its settings name), searched newest first for a resource by name.
#pragma once

#include <memory>
#include <string>

#include "qzsdk/SymbolIDs.h"

namespace qzio {
class __ISimpleIStream;
}
namespace qzsdk {
class __PropertyList;
}

namespace qz {

// Makes the list of resource books (when there is none) and the icon cache ready.
void initialiseIcons();
// Drops the built icons, then the resource books.
void terminateIcons();
// Removes every resource book added under the path and, when one went, the built icons. False
// for a null path or when no book matched.
bool removeResourceBook(const char* path);
// The stream of the resource named `name` in the newest resource book that has it, with its
// "mime" text, "format" symbol (null by default) and property list where asked; empty when no
// book has it.
std::shared_ptr<qzio::__ISimpleIStream> findIconResource(
    const char* name, std::string* mime, qzsdk::SymbolID* format,
    std::shared_ptr<qzsdk::__PropertyList>* properties);

}  // namespace qz
