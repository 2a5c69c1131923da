// Writing a model object's value: one struct annotated with its fragment type, holding the
// object's properties as fields.
#pragma once

#include <memory>

#include "qzsdk/SymbolIDs.h"

namespace qzsdk {

class IonWriter;
class __PropertyList;

// Writes the value most model objects store: one struct annotated with the object's fragment
// type, holding the object's properties as fields. A missing property list writes an empty
// struct. Returns 17 without a writer, 20 on a writer failure, else the property writer's code.
int writePropertyStruct(std::shared_ptr<IonWriter> const& writer, SymbolID annotation,
                        std::shared_ptr<__PropertyList> const& properties);

}  // namespace qzsdk
