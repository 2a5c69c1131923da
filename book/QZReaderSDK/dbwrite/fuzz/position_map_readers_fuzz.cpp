// Arbitrary bytes as each stored position fragment of an editable book (a section's PID map,
// the section PID counts, an element bucket), read into one position info whose maps are
// then walked; a bucket read straight off the reader must hold what the handler reads, and a
// section map read without naming its elements must answer what the handler's map answers.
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
    // A section map read without names answers each entry's element, offset and PID as the
    // handler's map does.
    RWBookPositionInfo lazy(&book, 0);
    RWBookPositionInfo named(&book, 0);
    if (creator.readPlainSectionPIDMap(lazy, streamOf(data, size)) == 0) {
        if (creator.readSectionPIDMap(named, streamOf(data, size)) != 0) std::abort();
        for (auto const& [section, record] : named.sectionMaps()) {
            auto& mine = lazy.sectionRecord(section);
            if (mine.entries.size() != record.entries.size()) std::abort();
            for (PIDMapEntry const& entry : record.entries) {
                PIDMapEntry const* found = lazy.entryAtOffset(mine, entry.elementId, entry.offset);
                auto& theirs = named.sectionRecord(section);
                PIDMapEntry const* expected =
                    named.entryAtOffset(theirs, entry.elementId, entry.offset);
                if ((found == nullptr) != (expected == nullptr) ||
                    (found != nullptr &&
                     (found->pid != expected->pid || found->elementId != expected->elementId))) {
                    std::abort();
                }
            }
        }
    }
    std::uint64_t sum = 0;
    for (auto const& [section, count] : info.sectionCounts()) sum += section + count;
    for (unsigned n = 0; n < RWBookPositionInfo::kBucketCount; ++n) {
        for (auto const& [element, section] : info.bucket(n).sections) sum += element ^ section;
    }
    return sum == 1 ? 0 : 0;
}
