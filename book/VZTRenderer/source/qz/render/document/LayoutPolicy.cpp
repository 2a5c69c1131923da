// The relaxation of the paginating and adaptive layout policies.
#include "qz/render/layout/AdaptiveLayoutState.h"
#include "qz/render/layout/PaginationLayoutPolicy.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/base/RenderLog.h"
#include "qz/render/layout/Container.h"

namespace qz {

// Each call raises the level by one; at kMaxLevel it changes nothing and returns false, which
// tells a retrying caller to stop.
bool PaginationLayoutPolicy::relax() {
    if (level_ >= kMaxLevel) return false;
    ++level_;
    logErrorf("layout failed, policy relaxed (now %d)", static_cast<int>(level_));
    return true;
}

AdaptiveLayoutPolicy::AdaptiveLayoutPolicy(const std::shared_ptr<LayoutSettings>& settings,
                                           std::shared_ptr<AdaptiveLayoutState> state)
    : adaptiveEnabled_(settings && settings->adaptiveLayout), state_(std::move(state)) {}

// A successful adaptive step leaves level_ alone. The pagination level rises only when adaptation
// is off, has no state or has no step left.
bool AdaptiveLayoutPolicy::relax() {
    if (adaptiveEnabled_ && state_ && state_->step()) return true;
    return PaginationLayoutPolicy::relax();
}

}  // namespace qz
