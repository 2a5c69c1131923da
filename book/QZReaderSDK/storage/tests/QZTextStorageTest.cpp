// Text storages written by hand: the entry table, fragment windows, the id map and the
// resources beside the text file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "storage/BookFactory.h"
#include "qzsdk/ISymbolTable.h"
#include "storage/QZTextStorage.h"

namespace {

using qzsdk::qzSymbol;
using qzsdk::SymbolID;

class QZTextStorageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        qzsdk::BookFactory::initialize();
        // The pattern is an array, not a pointer to a literal, because mkdtemp writes the chosen
        // name over the X characters.
        char pattern[] = "/tmp/textstoreXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    // The storages held by a test's local variables are released before this runs, so they are
    // gone by the time the directory is removed and the factory terminated.
    void TearDown() override {
        std::string command = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        qzsdk::BookFactory::terminate();
    }
    std::string write(std::string const& name, std::string const& text) {
        std::string path = dir_ + "/" + name;
        // Binary mode keeps the text byte for byte, which the window comparisons need. The unnamed
        // stream closes at the end of the statement, so the file is complete before its path is
        // returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    int open(std::string const& text, std::shared_ptr<qzsdk::IBookStorage>& storage) {
        return qzsdk::openBookStorage(storage, write("book.txt", text).c_str());
    }
    // The string starts as zeros of the stream's full length, so a short read shows up as a
    // mismatch. EXPECT is used because ASSERT works only in functions that return void.
    static std::string bytesOf(std::shared_ptr<qzsdk::IObjectStream> const& object) {
        std::shared_ptr<qzio::__ISimpleIStream> stream;
        EXPECT_EQ(object->getStream(stream), 0);
        std::string bytes(stream->dataLength(), '\0');
        stream->readBytes(reinterpret_cast<unsigned char*>(bytes.data()),
                          static_cast<unsigned>(bytes.size()));
        return bytes;
    }
    // Names such as s1 belong to the book, so they are looked up in the storage's own table, while
    // qzSymbol serves the names of the format.
    SymbolID symbol(qzsdk::IBookStorage& storage, char const* text) {
        return storage.getSymbolTable()->stringToSymbol(text, 0);
    }
    std::string dir_;
};

// Six annotated fragments follow the marker, and the one with the unknown annotation gets no
// entry, which leaves the five counted below. The last has no newline after it, to try a window
// that ends with the file.
std::string const kBook =
    "\n QuorinDigitalBook\n"
    "storyline::{story_name: s1, content: [{id: 7, vzt_id: p1}, {id: 0, vzt_id: p2}]}\n"
    "section::{section_name: c1, title: \"first\"}\n"
    "unknown_word::{name: skipped}\n"
    "storyline::{story_name: s1, content: []}\n"
    "style::{font_size: 3}\n"
    "section::{section_name: \"c2\"}";

TEST_F(QZTextStorageTest, EntriesInFileOrderWithWindowsOnTheFile) {
    std::shared_ptr<qzsdk::IBookStorage> storage;
    ASSERT_EQ(open(kBook, storage), 0);
    EXPECT_EQ(storage->getStorageType(), 1);
    EXPECT_EQ(storage->getCapabilities(), 4u);
    auto* text = static_cast<qzsdk::QZTextStorage*>(storage.get());
    ASSERT_EQ(text->entries().size(), 5u);

    qzsdk::ObjectStreams stories;
    ASSERT_EQ(storage->getObjectStreamsByType(stories, qzSymbol("storyline")), 0);
    ASSERT_EQ(stories.size(), 2u);
    // A window starts after the annotation and runs up to the next one, so it includes the newline
    // between the fragments.
    EXPECT_EQ(bytesOf(stories[0]),
              "{story_name: s1, content: [{id: 7, vzt_id: p1}, {id: 0, vzt_id: p2}]}\n");
    EXPECT_EQ(bytesOf(stories[1]), "{story_name: s1, content: []}\n");

    // The first of two fragments with one id wins.
    std::shared_ptr<qzsdk::IObjectStream> object;
    ASSERT_EQ(storage->getObjectStream(object, symbol(*storage, "s1")), 0);
    EXPECT_EQ(bytesOf(object), bytesOf(stories[0]));

    // A string id, and the last fragment running to the end of the file.
    ASSERT_EQ(
        storage->getObjectStreamByIdAndType(object, qzSymbol("section"), symbol(*storage, "c2")),
        0);
    EXPECT_EQ(bytesOf(object), "{section_name: \"c2\"}");

    // A fragment without its id field is found by type only, with id 0.
    qzsdk::ObjectStreams styles;
    ASSERT_EQ(storage->getObjectStreamsByType(styles, qzSymbol("style")), 0);
    EXPECT_EQ(styles[0]->getId(), 0u);

    qzsdk::ObjectStreams none;
    // A type or an id that the book does not have answers 13.
    EXPECT_EQ(storage->getObjectStreamsByType(none, qzSymbol("anchor")), 13);
    EXPECT_EQ(storage->getObjectStream(object, qzSymbol("anchor")), 13);

    std::shared_ptr<qzsdk::VZTIDToEIDMap> ids;
    ASSERT_EQ(text->getIdToEidMap(ids), 0);
    std::int64_t eid = 0;
    EXPECT_EQ(ids->getEID("p1", eid), 0);
    EXPECT_EQ(eid, 7);
    // The content item of p2 has id 0, and such an item is left out of the map, so looking it up
    // answers 13 although p2 stands in the book.
    EXPECT_EQ(ids->getEID("p2", eid), 13);
}

TEST_F(QZTextStorageTest, FilesThatAreNoTextStorage) {
    struct Case {
        char const* name;
        std::string text;
    } const cases[] = {
        {"another marker symbol", "QuorinDigitalBook2 section::{section_name: a}"},
        {"fragment that is no container", "QuorinDigitalBook\nsection::5\n"},
        {"broken Ion", "QuorinDigitalBook\nsection::{section_name: \n"},
    };
    for (auto const& c : cases) {
        // The storage is made directly, not through open, so the code checked is that of
        // loadTextStorage itself.
        auto storage = std::make_shared<qzsdk::QZTextStorage>(write("bad.txt", c.text).c_str());
        EXPECT_EQ(storage->loadTextStorage(), 1) << c.name;
    }
    qzsdk::QZTextStorage missing((dir_ + "/missing").c_str());
    EXPECT_EQ(missing.loadTextStorage(), 1);
    // A name of 3000 characters is longer than common file systems take. Making the storage
    // reports nothing; the failure comes out as the result of loading, as it does for the missing
    // file.
    std::string longName(3000, 'a');
    qzsdk::QZTextStorage tooLong((dir_ + "/" + longName).c_str());
    EXPECT_EQ(tooLong.loadTextStorage(), 1);
}

TEST_F(QZTextStorageTest, ResourcesStayInTheBookDirectory) {
    std::shared_ptr<qzsdk::IBookStorage> storage;
    ASSERT_EQ(open(kBook, storage), 0);
    write("cover.jpg", "JPEGDATA");
    void* buffer = nullptr;
    int size = 0;
    ASSERT_EQ(storage->readResource(&buffer, &size, qzds::ImmutableString("cover.jpg", 9)), 0);
    EXPECT_EQ(std::string(static_cast<char*>(buffer), size), "JPEGDATA");
    // The buffer belongs to the caller and is released with free before the next read reuses the
    // pointer.
    std::free(buffer);
    std::shared_ptr<qzio::__ISimpleIStream> stream;
    EXPECT_EQ(storage->getResourceStream(stream, qzds::ImmutableString("cover.jpg", 9)), 0);

    // A name may lead into a directory below the book's own.
    ASSERT_EQ(mkdir((dir_ + "/images").c_str(), 0700), 0);
    write("images/inner.png", "PNGDATA");
    ASSERT_EQ(storage->readResource(&buffer, &size, qzds::ImmutableString("images/inner.png", 16)),
              0);
    EXPECT_EQ(std::string(static_cast<char*>(buffer), size), "PNGDATA");
    std::free(buffer);

    // Refused are absolute names, names that climb above the book directory even after entering
    // images, the same with backslashes, and the empty name. Resolving and streaming answer 13 for
    // them, but reading answers 12, the code it also gives for a file that is absent.
    for (char const* name :
         {"/etc/passwd", "../outside", "a/../../b", "./../outside", "images/../../outside",
          "images\\..\\..\\outside", "\\etc\\passwd", ""}) {
        qzds::ImmutableString text(name, static_cast<unsigned>(std::strlen(name)));
        qzds::ImmutableString path;
        EXPECT_EQ(storage->resolveResourcePath(path, text), 13) << name;
        EXPECT_EQ(storage->readResource(&buffer, &size, text), 12) << name;
        EXPECT_EQ(storage->getResourceStream(stream, text), 13) << name;
    }
    EXPECT_EQ(storage->readResource(&buffer, &size, qzds::ImmutableString("absent", 6)), 12);

    qzds::ImmutableString id;
    // Containers cannot be added or listed in a text storage, nor objects deleted: the calls
    // answer 15, 15 and 19.
    EXPECT_EQ(storage->addContainer("x", id), 15);
    std::vector<qzds::ImmutableString> names;
    EXPECT_EQ(storage->getContainerEntities(names, 1, 0), 15);
    EXPECT_EQ(storage->deleteObject(1), 19);
}

}  // namespace
