// Arbitrary bytes as the stored object-id map of a book, read into a map and written again.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <FuzzScratch.h>
#include "content/IntegerVZTIDMapCreator.h"
#include "model/DigitalBook.h"
#include "qzio/InputStreams.h"
#include "qzio/OutputStreams.h"
#include "storage/BookFactory.h"
#include "writers/IonWriter.h"

namespace {

// One small text book, opened once, whose tables the reads use; its file lies in the
// harness's scratch folder, which goes after the book when the process ends.
qzsdk::IDigitalBook* book() {
    static std::shared_ptr<qzsdk::IDigitalBook> opened = [] {
        std::string const path = fuzzscratch::file("book.txt");
        qzsdk::BookFactory::initialize();
        std::shared_ptr<qzsdk::IDigitalBook> out;
        static char const text[] = "QuorinDigitalBook\nsection::{section_name: s0}\n";
        if (!fuzzscratch::write(path, text, sizeof text - 1)) return out;
        qzsdk::openBook(out, path.c_str());
        return out;
    }();
    return opened.get();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    qzsdk::IDigitalBook* target = book();
    if (target == nullptr) return 0;
    auto stream =
        std::make_shared<qzio::__SimpleIStream_Buffer>(data, static_cast<unsigned>(size), true);
    qzsdk::VZTIDToEIDMap map;
    if (qzsdk::IntegerVZTIDMapCreator(target).read(map, stream) != 0) return 0;
    // Every mapping read writes again; mark them used so that all are written.
    std::vector<qzsdk::VZTIDToEIDMap::Entry> entries;
    map.forEachEntry([&](qzsdk::VZTIDToEIDMap::Entry const& e) { entries.push_back(e); });
    for (auto const& e : entries) map.addMapping(e.text, e.id, true);
    auto bytes = std::make_shared<std::vector<unsigned char>>();
    std::shared_ptr<qzsdk::IonWriter> writer;
    _ion_writer_options options{};
    options.binary_output = 1;
    if (qzsdk::IonWriter::createIonWriter(
            writer, target->getSymbolTable(), target->getStringTable(),
            std::make_shared<qzio::__SimpleOStream_SharedBuffer>(bytes), options) != 0) {
        return 0;
    }
    if (map.serialize(writer) != 0) __builtin_trap();
    writer->close(false);
    return 0;
}
