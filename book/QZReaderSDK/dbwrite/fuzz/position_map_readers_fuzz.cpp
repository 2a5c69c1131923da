// Arbitrary bytes as each stored position fragment of an editable book (a section's PID map,
// the section PID counts, an element bucket), read into one position info whose maps are
// then walked; a bucket read straight off the reader must hold what the handler reads.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "../../fragments/tests/support/TestBook.h"
#include "dbwrite/RWBookPositionInfo.h"
#include "dbwrite/RWBookPositionInfoCreator.h"
#include "qzio/InputStreams.h"

namespace {

std::shared_ptr<qzio::__ISimpleIStream> streamOf(std::uint8_t const* data, std::size_t size) {
    return std::make_shared<qzio::__SimpleIStream_Buffer>(data, static_cast<unsigned>(size), true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    using namespace qzsdk;
    fragtest::TestBook book(kDatabaseStorage);
    RWBookPositionInfo info(&book, 0);
    RWBookPositionInfoCreator creator(&book);
    creator.readSectionPIDMap(info, streamOf(data, size));
    creator.readSectionPIDCountMap(info, streamOf(data, size));
    creator.readEIDSectionMap(info, streamOf(data, size), size % RWBookPositionInfo::kBucketCount);
    // A bucket read straight off the reader holds what the handler makes of it.
    RWBookPositionInfo plain(&book, 0);
    RWBookPositionInfo whole(&book, 0);
    if (creator.readPlainEIDSectionMap(plain, streamOf(data, size), 5) == 0 &&
        (creator.readEIDSectionMap(whole, streamOf(data, size), 5) != 0 ||
         plain.bucket(5).sections != whole.bucket(5).sections)) {
        std::abort();
    }
    std::uint64_t sum = 0;
    for (auto const& [section, count] : info.sectionCounts()) sum += section + count;
    for (unsigned n = 0; n < RWBookPositionInfo::kBucketCount; ++n) {
        for (auto const& [element, section] : info.bucket(n).sections) sum += element ^ section;
    }
    return sum == 1 ? 0 : 0;
}
