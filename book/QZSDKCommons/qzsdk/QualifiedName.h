// A namespaced element name: "qz.renderer.pageMarginTop" is the local name
// "pageMarginTop" in the namespace "qz.renderer".
#pragma once

#include <cstdint>
#include <string>

#include "qzsdk/PropertyValue.h"

namespace qzsdk {

class QualifiedName {
  public:
    QualifiedName() = default;
    QualifiedName(std::string nameSpace, std::string localName)
        : namespace_(std::move(nameSpace)), localName_(std::move(localName)) {}
    // Splits a dotted text at its last '.'; a negative length means NUL-terminated.
    QualifiedName(char const* text, int length);

    std::string const& getNamespace() const { return namespace_; }
    std::string const& getLocalName() const { return localName_; }
    // "namespace.local", the local name alone without a namespace, empty without a local
    // name.
    std::string toString() const;
    bool operator==(QualifiedName const&) const = default;

  private:
    std::string namespace_;
    std::string localName_;
};

// What a run-time property brings with it: its attribute byte and its default value.
struct PropertyRegistration {
    std::uint8_t attribute = 0x40;
    PropertyValue defaultValue;
};

}  // namespace qzsdk
