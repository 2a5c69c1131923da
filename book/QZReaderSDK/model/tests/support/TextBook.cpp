// Books written as text storage files in a temporary directory, opened as digital books.
#include "TextBook.h"

#include <stdlib.h>

#include <boost/filesystem.hpp>
#include <fstream>
#include <vector>

#include "model/IVZTObject.h"
#include "qzio/OutputStreams.h"
#include "writers/IonWriter.h"

namespace modeltest {

// Turns fragments of text into an opened book, and model objects back into text. Each TextBookDir
// makes a directory of its own, and its destructor removes it with everything written there. In
// the other direction, written passes an object's serialize to writtenBy, which runs it on a text
// writer over the loaded book's tables, so symbol ids mean the same on both sides.
TextBookDir::TextBookDir() {
    // A writable array, because mkdtemp replaces the X characters in place; dir_ stays empty if it
    // fails.
    char pattern[] = "/tmp/modelbookXXXXXX";
    if (mkdtemp(pattern)) dir_ = pattern;
}

TextBookDir::~TextBookDir() {
    // With an error code, a failed removal is reported in `ec` and not thrown out of the
    // destructor.
    boost::system::error_code ec;
    if (!dir_.empty()) boost::filesystem::remove_all(dir_, ec);
}

std::string TextBookDir::write(std::string const& name, std::string const& text) {
    std::string path = dir_ + "/" + name;
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is used.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

int TextBookDir::open(std::string const& fragments, std::shared_ptr<qzsdk::IDigitalBook>& book) {
    std::string path = write("book.txt", "QuorinDigitalBook\n" + fragments + "\n");
    return qzsdk::openBook(book, path.c_str());
}

std::shared_ptr<qzio::__ISimpleIStream> LoadedTextBookTest::written(qzsdk::IVZTObject& object,
                                                                    bool writeInline) {
    return writtenBy([&](std::shared_ptr<qzsdk::IonWriter>& writer) {
        return object.serialize(writer, writeInline);
    });
}

std::shared_ptr<qzio::__ISimpleIStream> LoadedTextBookTest::writtenBy(
    std::function<int(std::shared_ptr<qzsdk::IonWriter>&)> const& write) {
    auto bytes = std::make_shared<std::vector<unsigned char>>();
    auto out = std::make_shared<qzio::__SimpleOStream_SharedBuffer>(bytes);
    _ion_writer_options options{};
    options.binary_output = 0;
    std::shared_ptr<qzsdk::IonWriter> writer;
    EXPECT_EQ(qzsdk::IonWriter::createIonWriter(writer, book_->getSymbolTable(),
                                                book_->getStringTable(), out, options),
              0);
    // EXPECT_EQ lets the test run on after a failure, so a missing writer has to be caught here
    // before it is used.
    if (!writer) return nullptr;
    int rc = write(writer);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(writer->close(false), 0);
    // Taken after close and before the check of `rc`, so text_ holds what was written even when
    // `write` failed.
    text_ = std::string(bytes->begin(), bytes->end());
    if (rc != 0) return nullptr;
    return std::make_shared<qzio::__SimpleIStream_Buffer>(
        bytes->data(), static_cast<unsigned>(bytes->size()), true);
}

}  // namespace modeltest
