// Which cached containers layout may take again unchanged.
#include "qz/render/document/ContainerCache.h"
#include "qz/render/tree/Container.h"
#include "qz/render/tree/ContainerUtils.h"

namespace qz {

bool isReusableContainer(const Container& container) {
    const int type = container.getContentType();
    return type != kContentListDecorator && type != kContentTextLine;
}

}  // namespace qz
