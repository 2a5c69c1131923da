// Which cached containers layout may take again unchanged.
#include "qz/render/layout/ContainerCache.h"
#include "qz/render/layout/Container.h"
#include "qz/render/layout/ContainerUtils.h"

namespace qz {

bool isReusableContainer(const Container& container) {
    const int type = container.getContentType();
    return type != kContentListDecorator && type != kContentTextLine;
}

}  // namespace qz
