// Canvas targets take the colours of the render settings they are drawn with.
#include "qz/render/layout/CanvasTarget.h"

#include "qz/render/settings/RenderSettings.h"

namespace qz {

void CanvasTarget::applyRenderSettings(const RenderSettings& settings) const {
    if (canvas && settings.colorTheme) canvas->setColorTheme(settings.colorTheme);
}

}  // namespace qz
