// What an edit does to the tables the document keeps measured: the entries of edited tables
// leave the table cache, so their next layout measures them again.
#include "qz/render/document/EditingHelper.h"
#include "qz/render/kinds/TableCache.h"
#include "qz/render/layout/Container.h"

namespace qz {

namespace {

// The first container at or below the container, depth first, that is a table content or cell.
const Container* findTablePart(const Container& container) {
    if (isTableContainer(container)) return &container;
    for (const Container* child : container.getChildren()) {
        if (!child) continue;
        if (const Container* found = findTablePart(*child)) return found;
    }
    return nullptr;
}

// The element id of the table a table content or cell belongs to.
qzsdk::ElementID tableIdOf(const Container& part) {
    for (const Container* c = &part; c; c = c->getParent()) {
        if (c->getContentType() == 10) return c->getElementId();
    }
    return part.getElementId();
}

}  // namespace

bool isTableContainer(const Container& container) {
    const int type = container.getContentType();
    return type == 10 || type == 11;
}

void EditingHelper::clearTableCache(Container* page, const std::vector<qzsdk::Position>& edited) {
    const std::shared_ptr<TableCache> cache = tableCache_;
    if (!cache) return;
    for (const qzsdk::Position& position : edited) {
        const qzsdk::ElementID element = position.getElementID();
        if (cache->remove(element, 1) || cache->remove(element, 0)) continue;
        if (!page) continue;
        const Container* at = page->findContainerForPosition(position);
        const Container* part = at ? findTablePart(*at) : nullptr;
        // Text inside a cell stands below the table it belongs to.
        for (const Container* up = at; up && !part; up = up->getParent()) {
            if (isTableContainer(*up)) part = up;
        }
        if (!part) continue;
        const qzsdk::ElementID table = tableIdOf(*part);
        cache->remove(table, 1);
        cache->remove(table, 0);
    }
}

}  // namespace qz
