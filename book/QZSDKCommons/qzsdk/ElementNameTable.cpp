// The process-wide table of element and property names: the format's vocabulary plus
// namespaced names registered at run time.
#include "qzsdk/ElementNameTable.h"

#include <cstring>

#include "ion_symbol_table.h"
#include "ionsdk/SymbolTable.h"
#include "qzsdk/FormatSymbolTables.h"
#include "qzsdk/PropertyList.h"

namespace qzsdk {

namespace {

char const* const kValidNamespaces[] = {"qz.authoring", "qz.conversion",       "qz.semantics",
                                        "qz.themes",    "qz.dictionary",       "qz.renderer",
                                        "qz.print",     "qz.content.metadata", nullptr};

}  // namespace

char const* const* IElementNameTable::qzValidNamespacesList() {
    return kValidNamespaces;
}

ElementNameTable::ElementNameTable(ionsdk::IonAllocationChain const* chain) {
    std::shared_ptr<ionsdk::SymbolTable> table;
    if (ionsdk::SymbolTable::createLocalSymbolTable(chain, table) == 0) table_ = std::move(table);
}

bool ElementNameTable::isRegistrable(QualifiedName const& name) {
    std::string const& local = name.getLocalName();
    if (local.empty() || local.find('.') != std::string::npos) return false;
    for (char const* const* ns = kValidNamespaces; *ns; ++ns) {
        if (name.getNamespace() == *ns) return true;
    }
    return false;
}

int ElementNameTable::lookupElementName(QualifiedName const& name, SymbolID& id) {
    if (name.getLocalName().empty()) return 13;
    std::string text = name.toString();
    SymbolID found = stringToSymbol(text.c_str(), static_cast<int>(text.size()));
    if (found == 0) return 13;
    id = found;
    return 0;
}

int ElementNameTable::registerElementName(QualifiedName const& name, SymbolID& id) {
    if (!isRegistrable(name)) return 38;
    if (lookupElementName(name, id) == 0) return 0;
    std::string text = name.toString();
    SymbolID added = registerSymbol(text.c_str(), static_cast<int>(text.size()));
    if (added == 0) return 1;
    id = added;
    __PropertyList::gPropertyAttributes.push_back(0x40);
    return 0;
}

int ElementNameTable::registerProperty(QualifiedName const& name, SymbolID& id,
                                       PropertyRegistration const& registration) {
    if (lookupElementName(name, id) == 0) return 0;
    if (int rc = registerElementName(name, id); rc != 0) return rc;
    if (!registration.defaultValue.isUnset()) {
        if (!__PropertyList::gDefaultProperties) return 1;
        __PropertyList::gDefaultProperties->setProperty(static_cast<ElementTypeExt>(id),
                                                        registration.defaultValue);
    }
    auto& attributes = __PropertyList::gPropertyAttributes;
    if (attributes.size() < id + 1u) attributes.resize(id + 1u, 0x40);
    attributes[id] = registration.attribute;
    return 0;
}

int ElementNameTable::getElementName(SymbolID id, QualifiedName& name) {
    unsigned length = 0;
    char const* text = symbolToString(id, &length);
    if (!text || length == 0) return 13;
    name = QualifiedName(text, static_cast<int>(length));
    return 0;
}

SymbolID ElementNameTable::getMaxSymbolID() {
    _ion_symbol_table* table = accessIonSymbolTable();
    std::int32_t max = 0;
    if (!table || ion_symbol_table_get_max_sid(table, &max) != 0 || max < 0) return 0;
    return static_cast<SymbolID>(max);
}

}  // namespace qzsdk
