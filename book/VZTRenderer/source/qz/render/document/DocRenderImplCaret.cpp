// The document renderer's caret service.
#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/document/CursorHelper.h"

namespace qz {

std::shared_ptr<CursorHelper> DocRenderImpl::getCursorHelper() {
    if (!cursorHelper_) cursorHelper_ = std::make_shared<CursorHelper>(this);
    return cursorHelper_;
}

}  // namespace qz
