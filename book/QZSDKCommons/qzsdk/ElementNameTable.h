// The process-wide table of element and property names: the format's vocabulary plus
// namespaced names registered at run time.
#pragma once

#include <memory>

#include "qzsdk/QualifiedName.h"
#include "qzsdk/SymbolTableImpl.h"

namespace qzsdk {

class IElementNameTable {
  public:
    virtual ~IElementNameTable() = default;
    // 0 with the id (new or known); 38 for a name outside the valid namespaces or with an
    // empty or dotted local name; 1 when the table cannot add it.
    virtual int registerElementName(QualifiedName const& name, SymbolID& id) = 0;
    // As registerElementName, then records the property's default and attribute byte.
    // A known name changes nothing.
    virtual int registerProperty(QualifiedName const& name, SymbolID& id,
                                 PropertyRegistration const& registration) = 0;
    // 0 with the id, 13 when unknown or the local name is empty.
    virtual int lookupElementName(QualifiedName const& name, SymbolID& id) = 0;
    // 0 with the split name, 13 when the id has no text.
    virtual int getElementName(SymbolID id, QualifiedName& name) = 0;
    virtual SymbolID getMaxSymbolID() = 0;
    virtual void reserved() {}

    // The table of the running book factory; null before its start and after its end.
    static IElementNameTable* qzElementNameTable();
    // The namespaces in which names can be registered, ending with null.
    static char const* const* qzValidNamespacesList();
};

class ElementNameTable : public IElementNameTable, public SymbolTableImpl {
  public:
    // Creates an empty local symbol table in the chain.
    explicit ElementNameTable(ionsdk::IonAllocationChain const* chain);

    int registerElementName(QualifiedName const& name, SymbolID& id) override;
    int registerProperty(QualifiedName const& name, SymbolID& id,
                         PropertyRegistration const& registration) override;
    int lookupElementName(QualifiedName const& name, SymbolID& id) override;
    int getElementName(SymbolID id, QualifiedName& name) override;
    SymbolID getMaxSymbolID() override;

    static bool isRegistrable(QualifiedName const& name);
};

}  // namespace qzsdk
