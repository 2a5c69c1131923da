// One term of a search over a database storage's property indexes.
#pragma once

#include <memory>
#include <string>

#include "search/IndexIdentifier.h"

namespace qzsdk {

struct SearchTerm {
    eMatchCriteria matchKind = kMatchEqual;
    std::string value;
    std::shared_ptr<IIndexIdentifier> index;
};

}  // namespace qzsdk
