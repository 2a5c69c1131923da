// The defaults of the document renderer's interface for renderers that keep no settings, no
// reading position, no reading order and no links of their own.
#include "qz/render/layout/DocumentRender.h"

#include "qz/render/layout/GestureResult.h"
#include "qzsdk/Position.h"

namespace qz {

const std::shared_ptr<RenderSettings>& DocumentRender::getRenderSettings() const {
    static const std::shared_ptr<RenderSettings> none;
    return none;
}

const std::shared_ptr<LayoutSettings>& DocumentRender::getLayoutSettingsRef() const {
    static const std::shared_ptr<LayoutSettings> none;
    return none;
}

const std::shared_ptr<qzsdk::IReadingOrder>& DocumentRender::getReadingOrder() const {
    static const std::shared_ptr<qzsdk::IReadingOrder> none;
    return none;
}

const qzsdk::Position& DocumentRender::getLastPosition() const {
    static const qzsdk::Position none;
    return none;
}

GestureResult DocumentRender::followLinkFrom(Container* page, uint32_t target, bool followAsNote,
                                             const qzsdk::Position& keep) {
    (void)page, (void)target, (void)followAsNote, (void)keep;
    return GestureResult();
}

}  // namespace qz
