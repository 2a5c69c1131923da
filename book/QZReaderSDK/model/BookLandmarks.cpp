// The book's landmarks read from its navigation.
#include "model/BookLandmarks.h"

#include <vector>

#include "model/NavigationContainer.h"
#include "model/NavigationUnit.h"

namespace qzsdk {

// Lookup table from landmark type to navigation unit. initialize fills it once from a navigation
// container and getLandmark answers from it without going back to the container, so before
// initialize has run each lookup gives 13.
int BookLandmarks::getLandmark(std::shared_ptr<INavigationUnit>& out, SymbolID landmarkType) {
    auto found = landmarks_.find(landmarkType);
    if (found == landmarks_.end()) return 13;
    out = found->second;
    return 0;
}

int BookLandmarks::initialize(INavigationContainer& landmarks) {
    std::vector<std::shared_ptr<INavigationUnit>> units;
    if (int rc = landmarks.getUnits(units); rc != 0) return rc;
    for (auto const& unit : units) {
        PropertyValue type;
        // A null unit or one without a landmark type is skipped rather than failing the whole
        // index.
        if (!unit || unit->getProperty(qzSymbol("landmark_type"), type) != 0 || type.isUnset()) {
            continue;
        }
        landmarks_.emplace(type.getPayload(), unit);
    }
    return 0;
}

}  // namespace qzsdk
