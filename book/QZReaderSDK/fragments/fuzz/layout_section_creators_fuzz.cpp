// Feeds arbitrary bytes as one fragment to the layout, component, section, section
// metadata, style, resource, reading-order, document data, font and gradient readers. The
// first byte picks the reader; the rest is the fragment.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "MemoryBookStorage.h"
#include "TestBook.h"
#include "fragments/ComponentCreator.h"
#include "fragments/DocumentDataCreator.h"
#include "fragments/FontCreator.h"
#include "fragments/GradientCreator.h"
#include "fragments/LayoutsCreator.h"
#include "fragments/ResourceCreator.h"
#include "fragments/SectionCreator.h"
#include "fragments/SectionMetadataCreator.h"
#include "fragments/StyleCreator.h"
#include "model/ComponentLayoutImpl.h"
#include "model/DocSection.h"
#include "model/DocumentData.h"
#include "model/EmbeddedFontRecord.h"
#include "model/VZTObjectInfo.h"
#include "qzsdk/PropertyList.h"

using namespace qzsdk;

// Runs one reader per input, chosen by the first byte, over a stream of the remaining bytes. Each
// run builds its own book, so what one input leaves behind in a book cannot change the next. The
// readers' results are dropped, because arbitrary bytes may well be refused; a run fails by
// crashing, hanging or tripping a sanitizer, not by returning an error. The order of the cases is
// part of the input format: moving one changes which reader the existing inputs reach.
extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    if (size < 1) return 0;
    fragtest::initBookLibrary();
    fragtest::TestBook book;
    // An input of one byte gives an empty range here, so the chosen reader is run on an empty
    // fragment.
    auto stream = fragtest::streamOver(fragtest::Bytes(data + 1, data + size));
    VZTObjectInfo info(900, 0);
    // The remainder runs from 0 to 10: byte 13 picks case 2, the section reader, and byte 21
    // leaves 10, which falls to the default. A new reader needs both a case and a larger divisor,
    // or it is never picked.
    switch (data[0] % 11) {
        case 0: {
            std::shared_ptr<ComponentLayoutImpl> out;
            LayoutsCreator(&book).createComponentLayout(out, stream);
            break;
        }
        case 1: {
            std::shared_ptr<IComponent> out;
            ComponentCreator(&book).create(out, stream);
            break;
        }
        case 2: {
            std::shared_ptr<IDocSection> out;
            SectionCreator(&book).createDocSection(out, stream, info, nullptr);
            break;
        }
        case 3: {
            std::shared_ptr<SectionMetadata> out;
            SectionMetadataCreator(&book).createSectionMetadata(info, out, stream);
            break;
        }
        case 4: {
            // The style reader fills a list that the caller supplies, so one is made first, unlike
            // the cases that start from a null pointer.
            auto list = createNewPropertyList(&book);
            StyleCreator(&book).readStyle(stream, list, nullptr);
            break;
        }
        case 5: {
            std::vector<std::shared_ptr<__PropertyList>> styles;
            StyleCreator(&book).readStyleGroup(stream, styles);
            break;
        }
        case 6: {
            std::shared_ptr<IResource> out;
            ResourceCreator(&book).createResource(out, stream, nullptr);
            break;
        }
        case 7:
            ResourcePathCreator(&book).readResourcePath(stream);
            break;
        case 8: {
            std::shared_ptr<DocumentData> out;
            DocumentDataCreator(&book).createDocumentData(out, stream);
            break;
        }
        case 9: {
            EmbeddedFontRecord record;
            FontCreator(&book).createEmbeddedFont(record, stream);
            break;
        }
        // Reached by the remainder 10 alone, since 0 to 9 have cases of their own.
        default: {
            std::shared_ptr<__GradientDefinition> out;
            GradientCreator(&book).createGradient(out, stream);
            break;
        }
    }
    return 0;
}
