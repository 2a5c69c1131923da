// A namespaced element name: "qz.renderer.pageMarginTop" is the local name
// "pageMarginTop" in the namespace "qz.renderer".
#include "qzsdk/QualifiedName.h"

#include <cstring>

namespace qzsdk {

QualifiedName::QualifiedName(char const* text, int length) {
    if (!text) return;
    std::string whole =
        length < 0 ? std::string(text) : std::string(text, static_cast<std::size_t>(length));
    std::size_t dot = whole.rfind('.');
    if (dot == std::string::npos) {
        localName_ = std::move(whole);
        return;
    }
    namespace_ = whole.substr(0, dot);
    localName_ = whole.substr(dot + 1);
}

std::string QualifiedName::toString() const {
    if (localName_.empty()) return {};
    if (namespace_.empty()) return localName_;
    return namespace_ + "." + localName_;
}

}  // namespace qzsdk
