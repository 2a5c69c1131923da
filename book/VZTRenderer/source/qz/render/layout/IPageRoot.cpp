// Finding the page root of a container tree.
#include "qz/render/layout/IPageRoot.h"

#include "qz/render/layout/Container.h"

namespace qz {

IPageRoot* IPageRoot::of(Container* root) {
    return dynamic_cast<IPageRoot*>(root);
}

const IPageRoot* IPageRoot::of(const Container* root) {
    return dynamic_cast<const IPageRoot*>(root);
}

}  // namespace qz
