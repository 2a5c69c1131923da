// Names shared by the navigation model: navigation types and the per-reading-order (or
// per-section) map from navigation type to container.
#pragma once

#include <memory>
#include <unordered_map>

#include "qzsdk/SymbolIDs.h"

namespace qzsdk {

// The symbol of a navigation type ("toc", "landmarks", "page_list", ...).
using eNavType = SymbolID;

class __NavigationContainer;
class __NavigationUnit;
class __ConditionalNavigationGroupUnit;
class INavigationUnit;

// The containers of one reading order or one section, by navigation type.
using NavigationContainerMap = std::unordered_map<eNavType, std::shared_ptr<__NavigationContainer>>;

}  // namespace qzsdk
