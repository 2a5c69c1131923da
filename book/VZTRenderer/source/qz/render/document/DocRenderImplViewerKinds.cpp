// Which kinds of component viewer the document renderer lets open.
#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/session/ExperienceSettings.h"
#include "qz/render/session/SessionResult.h"

namespace qz {

namespace {

// Bit k − 1 set for the kinds that may open: 1, 4, 8 and 16.
constexpr uint32_t kAllowedViewerKinds = 0x8089;

}  // namespace

bool DocRenderImpl::isViewerKindAllowed(int kind) const {
    if (kind < 1 || kind > 16) return false;
    if ((kAllowedViewerKinds & (1u << (kind - 1))) == 0) return false;
    const ExperienceSettings* settings = getExperienceSettings();
    if (settings != nullptr && settings->viewerSuppression) return false;
    return !isDebugFlagEnabled(static_cast<uint32_t>(kind));
}

}  // namespace qz
