// Arbitrary bytes as a book's stored location list (the first byte picks PIDs or
// positions) over a small whole-book PID map; every location operation and the writing
// of the list run over what was read.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "../../fragments/tests/support/TestBook.h"
#include "positions/BookPositionInfo.h"
#include "positions/LocationInfo.h"
#include "qzio/OutputStreams.h"
#include "writers/IonWriter.h"

// Stores the input as a location list, has BookPositionInfo read it, and asks for locations by
// number, position and PID before serializing the list to a memory buffer. Return codes only
// decide whether a dependent call is made; no result is compared, so the run looks for crashes and
// sanitizer reports.
extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    using namespace qzsdk;
    if (size == 0) return 0;
    fragtest::TestBook book;
    // Element 1 has PIDs 0 to 299 and element 2 has 300 to 499.
    book.addTextFragment(qzSymbol("position_id_map"), book.symbol("pidmap"), "[0, 300, 200]");
    SymbolID type = (data[0] & 1) != 0 ? qzSymbol("qz.location_pid_map") : qzSymbol("location_map");
    book.storage().addFragment(type, book.symbol("locations"),
                               std::vector<std::uint8_t>(data + 1, data + size));
    BookPositionInfo info(&book);
    unsigned count = 0, location = 0;
    if (info.getNumberOfLocations(count) == 0) {
        // Goes one past the count, so a count of 3 asks for 0 to 4; the cap bounds the work when
        // the input yields a huge count.
        for (unsigned i = 0; i <= count + 1 && i < 4096; ++i) {
            Position position;
            if (info.getPositionForLocation(i, position) == 0) {
                info.getLocationForPosition(position, location);
            }
        }
    }
    // Both sides of the element boundary, the last PID and the one after it.
    for (unsigned pid : {0u, 1u, 299u, 300u, 499u, 500u}) info.getLocationForPID(pid, location);
    info.getFirstLocationForSection(book.symbol("s1"));

    auto bytes = std::make_shared<std::vector<unsigned char>>();
    auto out = std::make_shared<qzio::__SimpleOStream_SharedBuffer>(bytes);
    _ion_writer_options options{};
    options.binary_output = 1;
    std::shared_ptr<IonWriter> writer;
    if (IonWriter::createIonWriter(writer, book.getSymbolTable(), book.getStringTable(), out,
                                   options) == 0) {
        info.getLocationInfo()->serialize(writer, false);
        writer->close(false);
    }
    return 0;
}
