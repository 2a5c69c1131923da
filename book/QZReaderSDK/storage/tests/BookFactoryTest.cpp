// The book factory's road from a path to a book file, and the SDL names books must declare.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include <boost/filesystem.hpp>

#include "ContainerPacker.h"
#include "ionsdk/IonWriter.h"
#include "model/BookMetadata.h"
#include "model/DigitalBook.h"
#include "model/DocSection.h"
#include "model/ReadingOrderWrapper.h"
#include "storage/BookFactory.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ISymbolTable.h"
#include "qzsdk/SymbolIDs.h"
#include "storage/BookDirectory.h"
#include "storage/IBookStorage.h"

namespace {

using namespace storagetest;
using qzsdk::BookFactory;
using qzsdk::qzSymbol;
using Versions = std::vector<std::pair<std::string, std::int64_t>>;

// A text storage starts with the word QuorinDigitalBook and white space after it; the probe
// refuses the word without that. More values can be appended, as TextBooksDeclareSDLNamesToo does
// with its version list.
std::string const kTextBook = "QuorinDigitalBook\nsection::{section_name: c1}\n";

// Both texts are pasted between quotes without escaping, so a quote or backslash in them would
// change the Ion text. The extra list is a field that readManifestFields does not hand out;
// manifests must still be read with it present.
std::string manifest(std::string const& type, std::string const& name) {
    return "QuorinQZManifest\ndigital_content_manifest::{version: 1, storage_type: \"" + type +
           "\", extra: [1, 2], digital_content_name: \"" + name + "\"}\n";
}

// Gives each test a scratch directory and a started library. Starts are counted: SetUp makes one
// and TearDown ends one, so a test that calls terminate or opens a book on a stopped library must
// leave exactly one start behind.
class BookFactoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        BookFactory::initialize();
        // mkdtemp replaces the six X characters in place, so this must be a writable array;
        // afterwards it holds the name of the new directory.
        char pattern[] = "/tmp/factoryXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        // An empty map turns the SDL check off, so names set by one test do not reach the next
        // even if a start were left over.
        BookFactory::setSupportedSDLVersions({});
        std::string command = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        BookFactory::terminate();
    }
    // Missing parent folders are made first, so a name such as "texts/book.txt" works at once. A
    // file already there is replaced, which the loop over content names relies on. The stream is a
    // temporary that closes at the end of its statement, so the bytes are on file before the path
    // is returned.
    std::string write(std::string const& name, std::string const& bytes) {
        std::string path = dir_ + "/" + name;
        boost::filesystem::create_directories(boost::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Calls that leave out the name all write the same book.cont, so a later call replaces the
    // container made by an earlier one.
    std::string container(ContainerSpec const& spec, std::string const& name = "book.cont") {
        std::string path = dir_ + "/" + name;
        EXPECT_TRUE(writeFile(path, packContainer(spec)));
        return path;
    }
    std::string dir_;
};

// locateBookFile takes either a book file, which it probes, or a directory, where ManifestFile
// names the content file. The table pairs each road with its result: 12 when something is missing,
// 1 when a file is of another kind, 15 when the directory cannot lead to a text book.
TEST_F(BookFactoryTest, PathsLeadToTheirBookFile) {
    std::string const cont = container(ContainerSpec{});
    // The length is given because the header's sixteenth byte is a zero; without it the string
    // would end after 15 characters.
    std::string const sqlite = write("store.db", std::string("SQLite format 3\0", 16));
    write("texts/book.txt", kTextBook);
    write("texts/ManifestFile", manifest("text", "book.txt"));
    write("dbdir/ManifestFile", manifest("sqlite", "book.db"));
    write("plain/readme", "x");
    write("broken/ManifestFile", "{{{");
    write("nocontent/ManifestFile", manifest("text", "absent.txt"));
    write("other/ManifestFile", manifest("text", "book.pdf"));
    write("other/book.pdf", "%PDF-1.4");
    boost::filesystem::create_directories(dir_ + "/subdir/inner");
    // The name is a plain one and exists, but as a directory, so the result is 15 and not the 12
    // of an absent content file.
    write("subdir/ManifestFile", manifest("text", "inner"));

    struct Case {
        char const* name;
        std::string path;
        int result;
        std::string file;
    } const cases[] = {
        {"container file", cont, 0, cont},
        {"SQLite file", sqlite, 0, sqlite},
        {"text storage through its manifest", dir_ + "/texts", 0, dir_ + "/texts/book.txt"},
        {"text storage file itself", dir_ + "/texts/book.txt", 0, dir_ + "/texts/book.txt"},
        {"manifest of another storage type", dir_ + "/dbdir", 15, ""},
        {"directory without a manifest", dir_ + "/plain", 15, ""},
        {"manifest that does not parse", dir_ + "/broken", 15, ""},
        {"content file missing", dir_ + "/nocontent", 12, ""},
        {"content of another kind", dir_ + "/other", 1, ""},
        {"content is a directory", dir_ + "/subdir", 15, ""},
        {"missing path", dir_ + "/absent", 12, ""},
        {"file of another kind", dir_ + "/plain/readme", 1, ""},
        {"empty path", "", 12, ""},
    };
    for (auto const& c : cases) {
        // A failed call must leave the caller's string as it was; the marker shows any write to
        // it, even of an empty string.
        std::string file = "untouched";
        EXPECT_EQ(BookFactory::locateBookFile(c.path.c_str(), file), c.result) << c.name;
        EXPECT_EQ(file, c.result == 0 ? c.file : "untouched") << c.name;
    }
    std::string file;
    EXPECT_EQ(BookFactory::locateBookFile(nullptr, file), 12);
}

// The manifest comes with the book: its content name may only name a file inside the
// book's directory.
TEST_F(BookFactoryTest, ManifestContentNamesStayInTheBookDirectory) {
    // These files really exist, so "../outside.txt", the absolute path to it and "inner/book.txt"
    // are refused for their form. Were the names followed, the files would be found and the result
    // would be 0, not 34.
    write("outside.txt", kTextBook);
    write("book/inner/book.txt", kTextBook);
    std::string const names[] = {
        "../outside.txt", "/etc/passwd", dir_ + "/outside.txt", "inner/book.txt", "..", ".", ""};
    for (std::string const& name : names) {
        write("book/ManifestFile", manifest("text", name));
        std::string file = "untouched";
        EXPECT_EQ(BookFactory::locateBookFile((dir_ + "/book").c_str(), file), 34) << name;
        EXPECT_EQ(file, "untouched") << name;
    }
    EXPECT_TRUE(qzsdk::isPlainContentName("book.txt"));
    // Only the whole names "." and ".." are special to the file system; a longer name that starts
    // with two dots is an ordinary one.
    EXPECT_TRUE(qzsdk::isPlainContentName("..book"));
    // The length of 3 keeps the zero byte in the string. A C path made from it would end after "a"
    // and so name a different file.
    EXPECT_FALSE(qzsdk::isPlainContentName(std::string("a\0b", 3)));
}

// Reads the manifest alone, without looking for the content: b.txt is never written, yet the
// result is 0. A ManifestFile that cannot be reached gives 13, one that is empty or cut short
// gives 34.
TEST_F(BookFactoryTest, ManifestFields) {
    write("book/ManifestFile", manifest("text", "b.txt"));
    qzsdk::ManifestFields fields;
    ASSERT_EQ(qzsdk::readManifestFields((dir_ + "/book").c_str(), fields), 0);
    EXPECT_EQ(fields.version, 1);
    EXPECT_EQ(fields.storageType, "text");
    EXPECT_EQ(fields.contentName, "b.txt");
    EXPECT_EQ(qzsdk::readManifestFields((dir_ + "/none").c_str(), fields), 13);
    // The path is the manifest itself, so there is no ManifestFile to be found beneath it.
    EXPECT_EQ(qzsdk::readManifestFields((dir_ + "/book/ManifestFile").c_str(), fields), 13);
    write("empty/ManifestFile", "");
    EXPECT_EQ(qzsdk::readManifestFields((dir_ + "/empty").c_str(), fields), 34);
    write("bad/ManifestFile", "{version: 1, storage_type: \"text\"");
    EXPECT_EQ(qzsdk::readManifestFields((dir_ + "/bad").c_str(), fields), 34);
}

// canOpenBook must neither need a started library nor start one. The terminate here undoes the
// start made by SetUp, so the last isInitialized check would show a start made on the way.
TEST_F(BookFactoryTest, CanOpenBookLeavesTheLibraryAlone) {
    BookFactory::terminate();
    EXPECT_FALSE(BookFactory::isInitialized());
    EXPECT_TRUE(BookFactory::canOpenBook(write("t.txt", kTextBook).c_str()));
    // The first four bytes decide, so a true answer does not promise that the book opens.
    EXPECT_TRUE(BookFactory::canOpenBook(write("c", "CONTgarbage").c_str()));
    EXPECT_FALSE(BookFactory::canOpenBook(write("n", " CONT").c_str()));
    EXPECT_FALSE(BookFactory::canOpenBook((dir_ + "/absent").c_str()));
    EXPECT_FALSE(BookFactory::isInitialized());
    // Restores the one start that TearDown ends.
    BookFactory::initialize();
}

// Without versions the fragment is left out altogether, which is how a book declares nothing; an
// empty list would still add a fragment. The section is there in both cases, so that a search for
// sections finds one.
ContainerSpec bookDeclaring(std::optional<Versions> const& versions) {
    ContainerSpec spec;
    // The id is borrowed from the names qzSymbol knows, so the container needs no document symbols
    // of its own.
    spec.entities = {{qzSymbol("language"), qzSymbol("section"), ionPayload("s1")}};
    if (versions) {
        spec.entities.push_back(
            {qzSymbol("metadata"), qzSymbol("qz.sdl_version"), sdlVersionPayload(*versions)});
    }
    return spec;
}

// A book passes when no names are set, when it declares none, or when one of its names is among
// those set. With sdl.a set to 1, a book with sdl.b 1 and sdl.a 99 passes through sdl.a, while one
// with sdl.b alone gets 18.
TEST_F(BookFactoryTest, BooksMustDeclareOneSupportedSDLName) {
    struct Case {
        char const* name;
        std::optional<std::map<std::string, unsigned>> supported;
        std::optional<Versions> declared;
        int result;
    } const cases[] = {
        {"nothing set", std::nullopt, Versions{{"sdl.b", 1}}, 0},
        {"empty set", std::map<std::string, unsigned>{}, Versions{{"sdl.b", 1}}, 0},
        {"book declares none", std::map<std::string, unsigned>{{"sdl.a", 1}}, std::nullopt, 0},
        {"only another name", std::map<std::string, unsigned>{{"sdl.a", 1}}, Versions{{"sdl.b", 1}},
         18},
        {"numbers are not compared", std::map<std::string, unsigned>{{"sdl.a", 1}},
         Versions{{"sdl.b", 1}, {"sdl.a", 99}}, 0},
    };
    for (auto const& c : cases) {
        // Ending the last start forgets the supported names, so no case inherits those of the case
        // before it.
        BookFactory::terminate();
        BookFactory::initialize();
        // A missing map means the setter is never called, which is a different case from calling
        // it with an empty map.
        if (c.supported) BookFactory::setSupportedSDLVersions(*c.supported);
        // Declared inside the loop so that the storage is released before the next round stops the
        // library and overwrites book.cont.
        std::shared_ptr<qzsdk::IBookStorage> storage;
        ASSERT_EQ(qzsdk::openBookStorage(storage, container(bookDeclaring(c.declared)).c_str()), 0)
            << c.name;
        EXPECT_EQ(BookFactory::checkSDLVersions(*storage), c.result) << c.name;
    }
}

// The check works through IBookStorage, so a text storage is judged like a container. The names
// are read at the time of the check: the same open storage gives 18 and then 0 as the supported
// name changes.
TEST_F(BookFactoryTest, TextBooksDeclareSDLNamesToo) {
    // The annotation is quoted because a dot cannot stand in a bare Ion symbol. The name sits in
    // major_version and the number in minor_version; the 2 here does not clash with the 1 set
    // below.
    std::string const book =
        kTextBook + "'qz.sdl_version'::[{major_version: \"sdl.b\", minor_version: 2}]\n";
    std::shared_ptr<qzsdk::IBookStorage> storage;
    ASSERT_EQ(qzsdk::openBookStorage(storage, write("b.txt", book).c_str()), 0);
    BookFactory::setSupportedSDLVersions({{"sdl.a", 1}});
    EXPECT_EQ(BookFactory::checkSDLVersions(*storage), 18);
    BookFactory::setSupportedSDLVersions({{"sdl.b", 1}});
    EXPECT_EQ(BookFactory::checkSDLVersions(*storage), 0);
}

// The starts run 1 from SetUp, 2 after initialize, 1 after the first terminate, 0 after the second
// and 1 again at the end. The names survive while the count is above zero, so the same storage
// gives 18 before the full stop and 0 after it.
TEST_F(BookFactoryTest, SupportedSDLNamesLastUntilTheLibraryEnds) {
    std::shared_ptr<qzsdk::IBookStorage> storage;
    ASSERT_EQ(
        qzsdk::openBookStorage(storage, container(bookDeclaring(Versions{{"sdl.b", 1}})).c_str()),
        0);
    BookFactory::initialize();
    BookFactory::setSupportedSDLVersions({{"sdl.a", 1}});
    BookFactory::terminate();  // still started once
    EXPECT_EQ(BookFactory::checkSDLVersions(*storage), 18);
    BookFactory::terminate();
    BookFactory::initialize();
    EXPECT_EQ(BookFactory::checkSDLVersions(*storage), 0);
}

// With no names set the check ends before it needs the storage, so even a book without one passes.
// Once a name is set the storage is asked for, and the failure to get it comes back as 1.
TEST_F(BookFactoryTest, SDLCheckOfABookAsksForItsStorageOnlyWhenNamesAreSet) {
    qzsdk::DigitalBook unloaded;  // has no storage to give
    EXPECT_EQ(BookFactory::checkSDLVersions(unloaded), 0);
    BookFactory::setSupportedSDLVersions({{"sdl.a", 1}});
    EXPECT_EQ(BookFactory::checkSDLVersions(unloaded), 1);
}

// Follows getBook from the path to a loaded book, then checks that the SDL names are applied on
// that road too. A refused book must leave the pointer null.
TEST_F(BookFactoryTest, BooksOpenedByPath) {
    std::string const cont = container(bookDeclaring(Versions{{"sdl.b", 1}}));
    write("texts/book.txt", kTextBook);
    write("texts/ManifestFile", manifest("text", "book.txt"));
    std::string const sqlite = write("store.db", std::string("SQLite format 3\0", 16));
    std::string const other = write("other.pdf", "%PDF-1.4");
    boost::filesystem::create_directories(dir_ + "/database");

    struct Case {
        char const* name;
        std::string path;
        int result;
        int storageType;
        // For a book that is a single file this is the folder holding it; for a storage directory
        // it is that directory itself.
        std::string directory;
    } const cases[] = {
        {"container file", cont, 0, 0, dir_},
        {"text storage directory", dir_ + "/texts", 0, 1, dir_ + "/texts"},
        {"missing path", dir_ + "/absent", 12, 0, ""},
        {"file of another kind", other, 1, 0, ""},
        // A file with no more than the SQLite header does not open as a store.
        {"broken SQLite book store", sqlite, 1, 0, ""},
        {"directory without a database", dir_ + "/database", 12, 0, ""},
    };
    for (auto const& c : cases) {
        std::shared_ptr<qzsdk::IDigitalBook> book;
        EXPECT_EQ(BookFactory::getBook(c.path.c_str(), book), c.result) << c.name;
        if (c.result != 0) {
            EXPECT_EQ(book, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(book, nullptr) << c.name;
        std::shared_ptr<qzsdk::IBookStorage> storage;
        ASSERT_EQ(book->getBookStorage(storage), 0) << c.name;
        EXPECT_EQ(storage->getStorageType(), c.storageType) << c.name;
        EXPECT_EQ(std::string(book->getBookDirectory()), c.directory) << c.name;
        // Asking for the sections shows that the storage reads its contents and has not merely
        // been recognised by its first bytes.
        qzsdk::ObjectStreams sections;
        EXPECT_EQ(storage->getObjectStreamsByType(sections, qzSymbol("section")), 0) << c.name;
    }

    BookFactory::setSupportedSDLVersions({{"sdl.a", 1}});
    std::shared_ptr<qzsdk::IDigitalBook> book;
    EXPECT_EQ(BookFactory::getBook(cont.c_str(), book), 18);
    EXPECT_EQ(book, nullptr);
    // The book declares sdl.b with 1, so a supported number of 7 shows once more that just the
    // name counts.
    BookFactory::setSupportedSDLVersions({{"sdl.b", 7}});
    EXPECT_EQ(BookFactory::getBook(cont.c_str(), book), 0);
    EXPECT_NE(book, nullptr);
}

// A container's fragments carry their own symbol table importing the format's table, as
// our writer makes them; the loaded book reads its model objects from them.
TEST_F(BookFactoryTest, LoadedContainerBookReadsItsObjects) {
    ContainerSpec spec;
    spec.containerId = "objects";
    spec.documentSymbols = {"c1"};
    // Counted from 1 in the order of documentSymbols, so this is the id of "c1"; a symbol put
    // before it would shift the number.
    std::uint32_t const c1 = documentSymbolId(1);
    spec.entities = {
        {qzSymbol("metadata"), qzSymbol("metadata"), writePayload([&](ionsdk::IonWriter& w) {
             // The 0 means no field name, as needed at the top level and for list items. Four
             // containers are opened, the book struct, the list of reading orders, one order and
             // its list of sections, and the four finishContainer calls close them from the inside
             // out. A call that fails stops the chain.
             return w.startContainer(0, tid_STRUCT) == 0 &&
                    w.writeString(qzSymbol("title"), "T", 1) == 0 &&
                    w.startContainer(qzSymbol("reading_orders"), tid_LIST) == 0 &&
                    w.startContainer(0, tid_STRUCT) == 0 &&
                    w.startContainer(qzSymbol("sections"), tid_LIST) == 0 &&
                    w.writeSymbol(0, c1) == 0 && w.finishContainer() == 0 &&
                    w.finishContainer() == 0 && w.finishContainer() == 0 &&
                    w.finishContainer() == 0;
         })},
        {c1, qzSymbol("section"), writePayload([&](ionsdk::IonWriter& w) {
             // The section's name is the same symbol as the fragment's id and as the entry in the
             // reading order; that shared symbol lets the order lead to this fragment.
             return w.startContainer(0, tid_STRUCT) == 0 &&
                    w.writeSymbol(qzSymbol("section_name"), c1) == 0 && w.finishContainer() == 0;
         })},
    };
    ASSERT_FALSE(spec.entities[0].payload.empty());
    std::string const cont = container(spec);
    std::shared_ptr<qzsdk::IDigitalBook> book;
    ASSERT_EQ(BookFactory::getBook(cont.c_str(), book), 0);

    std::shared_ptr<qzsdk::IMetadata> metadata;
    ASSERT_EQ(book->getBookMetadata(metadata), 0);
    qzds::ImmutableString title;
    ASSERT_EQ(metadata->getTitle(title), 0);
    // Built from pointer and length, so the comparison does not depend on a closing zero.
    EXPECT_EQ(std::string(title.cstring(), title.length()), "T");

    std::shared_ptr<qzsdk::IBookContent> content;
    ASSERT_EQ(book->getBookContent(content), 0);
    ASSERT_EQ(content->getReadingOrderCount(), 1u);
    std::shared_ptr<qzsdk::IReadingOrder> order;
    ASSERT_EQ(content->getReadingOrderAt(0, order), 0);
    ASSERT_EQ(order->getSectionCount(), 1u);
    std::shared_ptr<qzsdk::IDocSection> section;
    // The id taken from the reading order must find the section. The result is then compared as
    // text, since the number alone would not show that the container's own symbol table was
    // carried over.
    ASSERT_EQ(content->getDocSection(section, order->getFirstSection()), 0);
    EXPECT_EQ(book->getSymbolTable()->getSymbolString(section->getSectionName()), "c1");
}

// Both getBook and getBookFromFile start a stopped library and leave it started, so the caller
// owes one terminate for that start.
TEST_F(BookFactoryTest, GetBookStartsTheLibraryWhenNeeded) {
    std::string const cont = container(bookDeclaring(std::nullopt));
    BookFactory::terminate();
    ASSERT_FALSE(BookFactory::isInitialized());
    std::shared_ptr<qzsdk::IDigitalBook> book;
    EXPECT_EQ(BookFactory::getBook(cont.c_str(), book), 0);
    EXPECT_TRUE(BookFactory::isInitialized());
    // The book is released before the library it was opened with is ended.
    book.reset();
    BookFactory::terminate();  // balances the start made by getBook
    EXPECT_FALSE(BookFactory::isInitialized());
    EXPECT_EQ(BookFactory::getBookFromFile(cont.c_str(), book), 0);
    EXPECT_TRUE(BookFactory::isInitialized());
    book.reset();
    BookFactory::terminate();
    BookFactory::initialize();  // for TearDown
}

// getBookFromFile hands the path straight to the storages, so a file of another kind gives 39
// where getBook gives 1. The SDL check still applies, and clearing the names lets the same
// container open.
TEST_F(BookFactoryTest, ExtractorRoadSkipsManifestAndProbe) {
    std::shared_ptr<qzsdk::IDigitalBook> book;
    EXPECT_EQ(BookFactory::getBookFromFile((dir_ + "/absent").c_str(), book), 12);
    EXPECT_EQ(BookFactory::getBookFromFile(nullptr, book), 12);
    // No probe: the storages themselves refuse a file of another kind.
    EXPECT_EQ(BookFactory::getBookFromFile(write("other", "%PDF").c_str(), book), 39);
    EXPECT_EQ(book, nullptr);
    std::string const cont = container(bookDeclaring(Versions{{"sdl.b", 1}}));
    BookFactory::setSupportedSDLVersions({{"sdl.a", 1}});
    EXPECT_EQ(BookFactory::getBookFromFile(cont.c_str(), book), 18);
    EXPECT_EQ(book, nullptr);
    BookFactory::setSupportedSDLVersions({});
    EXPECT_EQ(BookFactory::getBookFromFile(cont.c_str(), book), 0);
    EXPECT_NE(book, nullptr);
}

}  // namespace
