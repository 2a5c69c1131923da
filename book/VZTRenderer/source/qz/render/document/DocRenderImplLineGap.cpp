// The line-gap step of the document renderer: while word glosses are switched on, the gloss
// sizes are computed from the layout settings and the default font, and every line of the
// document leaves room above itself for a gloss.
#include <mutex>

#include "qz/render/content/RunFontInfo.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/resources/GlossMetrics.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/content/RendererProperties.h"
#include "qzsdk/PropertyList.h"

namespace qz {

std::shared_ptr<const TalvenMetrics> DocRenderImpl::getTalvenMetrics() const {
    std::lock_guard<std::mutex> lock(lineGapLock_);
    return lineGapMetrics_;
}

void DocRenderImpl::applyLineGap(bool apply) {
    if (!shared_ || !shared_->layoutSettings) return;
    const LayoutSettings& settings = *shared_->layoutSettings;
    const std::shared_ptr<RenderPropertyList>& root = shared_->renderProperties;
    const uint32_t gapName = RendererProperty::minLineGap;
    if (!settings.isFeatureEnabled()) {
        if (apply && root && root->getProperties() && gapName != 0) {
            root->getProperties()->unsetProperty(gapName, false);
        }
        return;
    }
    float ascent = root ? root->getFontInfo().getAscent() : 0.0f;
    if (ascent < 0.0f) ascent = 0.0f;
    auto metrics = std::make_shared<TalvenMetrics>(computeTalvenMetrics(settings, ascent));
    {
        std::lock_guard<std::mutex> lock(lineGapLock_);
        lineGapMetrics_ = metrics;
    }
    if (!apply || !root || gapName == 0) return;
    const float extra = computeTalvenLineExtra(settings, ascent);
    root->setProperty(gapName, qzsdk::PropertyValue::fromFloat(extra, qzsdk::PropertyValue::px),
                      true);
}

}  // namespace qz
