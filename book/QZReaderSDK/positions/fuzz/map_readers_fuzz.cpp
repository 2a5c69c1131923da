// Arbitrary bytes as a fragment for every map reader of a book (position-id maps, section
// maps, position maps, location maps, preview images, path bundles) and as a manifest.
#include <cstddef>
#include <cstdint>

#include "../../fragments/tests/support/TestBook.h"
#include "fragments/ManifestReader.h"
#include "fragments/PathBundleCreator.h"
#include "fragments/PreviewImagesCreator.h"
#include "positions/LocationMapCreator.h"
#include "positions/PositionIdMapCreator.h"
#include "positions/PositionMapCreator.h"
#include "positions/PositionMaps.h"
#include "qzio/InputStreams.h"

namespace {

// Gives the same bytes to one reader after another, then installs them as a book's position-id map
// and walks that through its queries. Each reader gets a stream of its own from this helper, so
// none starts where another stopped. Results are dropped and failures ignored, which lets every
// reader run whatever the earlier ones made of the input.
std::shared_ptr<qzio::__ISimpleIStream> streamOf(std::uint8_t const* data, std::size_t size) {
    return std::make_shared<qzio::__SimpleIStream_Buffer>(data, static_cast<unsigned>(size), true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    using namespace qzsdk;
    fragtest::TestBook book;
    {
        // The outputs live in this inner block, so they are destroyed before the second half
        // begins, while the book they were read with still exists.
        PidSectionIndex index;
        std::vector<PidSectionRange> ranges;
        PositionIdMapCreator(&book).createPositionIdMap(streamOf(data, size), index, ranges);
        std::shared_ptr<PidAccessor> accessor;
        SectionPositionIDMapCreator(&book).createSectionPositionIDMap(streamOf(data, size),
                                                                      accessor);
        std::vector<PositionMapping> mappings;
        PositionMapCreator(&book).createPositionMap(streamOf(data, size), mappings);
        LocationMap locations;
        LocationMapCreator(&book).createLocationMap(locations, streamOf(data, size));
        LocationPIDMap pids;
        LocationPIDMapCreator(&book).createLocationPIDMap(pids, streamOf(data, size));
        std::shared_ptr<PreviewImages> preview;
        PreviewImagesCreator(&book).createPreviewImages(streamOf(data, size), preview);
        std::shared_ptr<IPathBundle> bundle;
        PathBundleCreator(&book).createPathBundle(streamOf(data, size), bundle, nullptr);
        std::shared_ptr<Manifest> manifest;
        readManifest(streamOf(data, size), manifest);
    }
    // The same bytes as the book's position-id map, walked through its queries.
    fragtest::Bytes bytes(data, data + size);
    book.storage().addFragment(qzSymbol("position_id_map"), book.symbol("map"), bytes);
    PositionIdMap map(&book);
    std::int32_t last = 0;
    // Without a last PID there is no upper bound to walk to, so the iterator is made only on
    // success.
    if (map.getLastPid(last) == 0) {
        // The iterator holds a reference to the map, which therefore has to outlive it.
        PositionIdMap::PidIterator it(map, 0, last);
        PidEntry entry;
        // The body is empty because next() does the work. The limit keeps a few input bytes that
        // describe an enormous PID span from stalling the run.
        for (int i = 0; i < 10000 && it.next(entry) == 0; ++i) {
        }
    }
    return 0;
}
