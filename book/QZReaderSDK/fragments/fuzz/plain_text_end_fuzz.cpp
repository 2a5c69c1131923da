// Feeds arbitrary bytes as the fragment of the structure `s1` to the quick scan of plain text
// fragments: wherever the scan answers, the reader's walk over the same bytes answers the same
// end, and the structure built from them agrees.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "FragmentIon.h"
#include "StructureText.h"
#include "TestBook.h"
#include "fragments/PlainTextEnd.h"
#include "fragments/StructureCreator.h"
#include "model/VZTObjectInfo.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    unsigned characters = 0;
    if (!qzsdk::scanPlainTextEnd(data, size, "s1", characters)) return 0;
    fragtest::Bytes const bytes(data, data + size);
    fragtest::TestBook book;
    qzsdk::VZTObjectInfo const info(book.symbol("s1"), qzsdk::qzSymbol("structure"));
    qzsdk::Position end;
    if (characters == 0 ||
        qzsdk::StructureCreator(&book).readLastTextPosition(fragtest::streamOver(bytes), info,
                                                            end) != 0 ||
        end.getElementID() != info.getId() || end.getElementOffset().value() + 1 != characters) {
        std::abort();
    }
    std::shared_ptr<qzsdk::IStructure> built;
    if (qzsdk::StructureCreator(&book).createStructure(fragtest::streamOver(bytes), built, info,
                                                       nullptr) != 0 ||
        !built || !built->getChildList().empty() || built->getElementID() != info.getId()) {
        std::abort();
    }
    if (fragtest::textCharacters(*built) != characters) std::abort();
    return 0;
}
