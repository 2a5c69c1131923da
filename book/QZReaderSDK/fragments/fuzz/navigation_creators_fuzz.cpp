// Feeds arbitrary bytes as a fragment to the navigation, metadata and content-features
// creators through the stream parser. The first byte picks the creator; the rest is the
// fragment, which is also stored under the ids that the seeds name (units, groups and
// containers), so that fragments naming each other, or themselves, are followed as well.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "TestBook.h"
#include "fragments/ContentFeaturesCreator.h"
#include "fragments/MetadataCreator.h"
#include "fragments/NavigationCreators.h"
#include "model/BookNavigationInfo.h"

namespace {

using qzsdk::qzSymbol;

// Drives one navigation, metadata or content-features creator per input, with the same bytes
// serving as both the stream and the stored fragments. The entry point copies the bytes after the
// selector, stores them in a new book under a handful of fixed ids, and then runs the creator that
// the selector picks. A fragment that refers to one of those ids therefore leads back to its own
// bytes, which puts cycles and deep nesting within reach of short inputs. Results are ignored, as
// a refused fragment is a normal outcome.
void storeUnderSeedIds(fragtest::TestBook& book, fragtest::Bytes const& bytes) {
    book.storage().addFragment(qzSymbol("nav_unit"), book.symbol("u1"), bytes);
    // With two unit ids over the same bytes, a unit can name itself or its twin, so a cycle may
    // pass through two different ids and not just one.
    book.storage().addFragment(qzSymbol("nav_unit"), book.symbol("u2"), bytes);
    book.storage().addFragment(qzSymbol("conditional_nav_group_unit"), book.symbol("g1"), bytes);
    book.storage().addFragment(qzSymbol("nav_container"), book.symbol("c1"), bytes);
    book.storage().addFragment(qzSymbol("book_navigation"), book.symbol("bn"), bytes);
    book.storage().addFragment(qzSymbol("section_navigation"), book.symbol("sn"), bytes);
}

}  // namespace

// The selector byte is cut off before the bytes are stored, so a stored fragment and the streamed
// one are identical. An empty input has no selector and is skipped.
extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    if (size < 1) return 0;
    fragtest::initBookLibrary();
    fragtest::TestBook book;
    fragtest::Bytes bytes(data + 1, data + size);
    // The fragments go in before a creator runs, so that an id met during reading already has
    // something stored under it.
    storeUnderSeedIds(book, bytes);
    auto stream = fragtest::streamOver(bytes);
    // The remainder runs from 0 to 8: byte 12 picks case 3, the book navigation, and byte 17
    // leaves 8, which falls to the default. Changing the divisor or the case numbers gives the
    // existing seeds another creator.
    switch (data[0] % 9) {
        case 0: {
            std::shared_ptr<qzsdk::__NavigationUnit> unit;
            qzsdk::NavigationUnitCreator(&book).createNavigationUnit(unit, stream);
            break;
        }
        case 1: {
            std::shared_ptr<qzsdk::__NavigationContainer> container;
            qzsdk::NavigationContainerCreator(&book).createNavigationContainer(container, stream,
                                                                               nullptr);
            break;
        }
        case 2: {
            std::shared_ptr<qzsdk::__ConditionalNavigationGroupUnit> group;
            qzsdk::ConditionalNavGroupUnitCreator(&book).createConditionalNavGroupUnit(group,
                                                                                      stream);
            break;
        }
        case 3: {
            std::shared_ptr<qzsdk::BookNavigation> navigation;
            qzsdk::BookNavigationCreator(&book).createBookNavigation(stream, navigation);
            break;
        }
        case 4: {
            std::shared_ptr<qzsdk::SectionNavigation> sections;
            qzsdk::SectionNavigationCreator(&book).createSectionNavigation(sections, stream);
            break;
        }
        case 5: {
            std::shared_ptr<qzsdk::BookMetadata> metadata;
            qzsdk::MetadataCreator(&book).createBookMetadata(metadata, stream);
            break;
        }
        case 6: {
            qzsdk::CategorisedMetadataMap categories;
            qzsdk::MetadataCreator(&book).createCategorisedMetadata(categories, stream);
            break;
        }
        case 7: {
            std::shared_ptr<qzsdk::IContentFeatures> features;
            qzsdk::ContentFeaturesCreator(&book).create(features, stream);
            break;
        }
        // This case does not use the stream. It starts from the book, so the input can matter here
        // just through the fragments stored above, and the dependencies are asked for after the
        // load.
        default: {
            qzsdk::BookNavigationInfo info(&book);
            info.ensureLoaded();
            qzsdk::VZTObjectInfoList dependencies;
            info.getDependencies(dependencies);
            break;
        }
    }
    return 0;
}
