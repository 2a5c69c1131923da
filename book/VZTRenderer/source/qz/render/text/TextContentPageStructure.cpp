// What a page shows of a text content, as a book structure of its own: the content's
// structure with the slices of the paragraphs whose lines stand on the page, and the page
// structures of the nested text contents.
#include "model/ObjectFactory.h"
#include "model/Paragraph.h"
#include "model/Structure.h"
#include "qz/render/text/RenderParagraph.h"
#include "qz/render/text/TextContent.h"
#include "qz/render/text/TextLine.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"

namespace qz {

std::shared_ptr<qzsdk::IStructure> TextContent::createPageStructure() const {
    const std::shared_ptr<qzsdk::IStructure> own = getStructure();
    qzsdk::IDigitalBook* book = own ? own->getBook() : nullptr;
    std::shared_ptr<qzsdk::ObjectFactory> factory;
    if (book == nullptr || book->getObjectFactory(factory) != 0 || !factory) return nullptr;
    std::shared_ptr<qzsdk::IStructure> page = factory->createStructure();
    if (!page) return nullptr;
    std::shared_ptr<qzsdk::IVZTId> id;
    if (own->getVZTId(id) == 0 && id) page->setVZTId(id);
    if (own->getPropertyList()) page->getPropertyList() = own->getPropertyList()->duplicate();

    unsigned slices = 0;
    const TextLine* first = nullptr;
    const TextLine* last = nullptr;
    // Consecutive lines of one paragraph become one slice of it.
    const auto flush = [&]() {
        if (first == nullptr) return;
        const qzsdk::__Paragraph& source = first->paragraph->paragraph();
        page->insertParagraph(std::make_shared<qzsdk::__Paragraph>(
                                  &source, first->firstChar, last->lastChar - first->firstChar + 1),
                              slices++);
        first = last = nullptr;
    };
    for (const Container* child : getChildren()) {
        if (child->getContentType() == 19) {
            const auto* line = static_cast<const TextLine*>(child);
            if (!line->paragraph) continue;
            if (first != nullptr && first->paragraph != line->paragraph) flush();
            if (first == nullptr) first = line;
            last = line;
            continue;
        }
        flush();
        if (const auto* nested = dynamic_cast<const TextContent*>(child)) {
            if (auto structure = nested->createPageStructure()) page->appendChild(structure);
        }
    }
    flush();
    return page;
}

}  // namespace qz
