// Writes the example host's sample book: sample_book_writer <output file>.
#include <cstdio>

#include "ContainerPacker.h"
#include "SampleBook.h"
#include "storage/BookFactory.h"

// Packs the sample book between the factory's initialize and terminate, and writes it only when no
// entity has an empty payload and packing yields bytes. Exits with 2 on a wrong argument count, 1
// when nothing was written and 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output file>\n", argv[0]);
        return 2;
    }
    qzsdk::BookFactory::initialize();
    storagetest::ContainerSpec spec = example::sampleBook();
    bool complete = true;
    for (auto const& entity : spec.entities) complete = complete && !entity.payload.empty();
    storagetest::Bytes bytes = complete ? storagetest::packContainer(spec) : storagetest::Bytes{};
    bool written = !bytes.empty() && storagetest::writeFile(argv[1], bytes);
    qzsdk::BookFactory::terminate();
    if (!written) {
        std::fprintf(stderr, "could not write the sample book to %s\n", argv[1]);
        return 1;
    }
    return 0;
}
