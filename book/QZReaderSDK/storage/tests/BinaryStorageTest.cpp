// Binary containers built by the packer, opened through the binary storage: lookups by id,
// type and both, several containers, document symbols, and broken files of every kind.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "ContainerPacker.h"
#include "fragments/SDLVersionCreator.h"
#include "ionsdk/IonWriter.h"
#include "storage/BookFactory.h"
#include "qzsdk/SymbolIDs.h"
#include "qzsdk/SymbolTableImpl.h"
#include "storage/BinaryStorage.h"

namespace {

using namespace storagetest;
using qzsdk::qzSymbol;
using qzsdk::SymbolID;

constexpr SymbolID kSection = qzSymbol("section");
constexpr SymbolID kStyle = qzSymbol("style");
constexpr SymbolID kAnchor = qzSymbol("anchor");
constexpr SymbolID kStoryline = qzSymbol("storyline");
// Names of format symbols serve as entity ids here: such symbols keep their ids when a container
// is opened, so the tests can look entities up without translating them first.
constexpr SymbolID kId1 = qzSymbol("language");
constexpr SymbolID kId2 = qzSymbol("font_family");

// Gives each test its own temporary folder and an initialised BookFactory. Containers are
// described by a ContainerSpec, packed and written by file(), then opened from disk, so a test
// changes fields of the spec and not bytes.
class BinaryStorageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        qzsdk::BookFactory::initialize();
        // mkdtemp writes the chosen name over the six X's, so this has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/binstoreXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::string command = "rm -rf '" + dir_ + "'";
        // The folder goes before the factory is terminated, and a failed removal fails the test.
        ASSERT_EQ(std::system(command.c_str()), 0);
        qzsdk::BookFactory::terminate();
    }
    // Packs the spec and returns the path it was written to. It uses EXPECT because ASSERT can't
    // be used in a function that returns a value. The same name is written over, so a test that
    // needs two containers at once must pass two names.
    std::string file(ContainerSpec const& spec, std::string const& name = "book.cont") {
        std::string path = dir_ + "/" + name;
        EXPECT_TRUE(writeFile(path, packContainer(spec)));
        return path;
    }
    // Hands back the code of openBinaryStorage unchecked, so that tests of broken containers can
    // compare it with the code they expect. It writes to the default name each time.
    int open(ContainerSpec const& spec, std::shared_ptr<qzsdk::IBookStorage>& storage) {
        return qzsdk::openBinaryStorage(storage, file(spec).c_str());
    }
    // Sizes the string from dataLength and fills it with a single read. The count read isn't
    // checked: a short read would leave zero bytes at the end of the string.
    static std::string payloadOf(std::shared_ptr<qzsdk::IObjectStream> const& object) {
        std::shared_ptr<qzio::__ISimpleIStream> stream;
        EXPECT_EQ(object->getStream(stream), 0);
        std::string bytes(stream->dataLength(), '\0');
        stream->readBytes(reinterpret_cast<unsigned char*>(bytes.data()),
                          static_cast<unsigned>(bytes.size()));
        return bytes;
    }
    // Encodes text just as the packed entities do, so that the result can be compared directly
    // with payloadOf.
    static std::string ion(std::string const& text) {
        Bytes bytes = ionPayload(text);
        return std::string(bytes.begin(), bytes.end());
    }

    std::string dir_;
};

// Two ids, each used by two entities of different types: kId1 is a section and a style, kId2 a
// storyline and an anchor. An id alone is therefore ambiguous here, while a pair of id and type
// names one entity.
ContainerSpec sample() {
    ContainerSpec spec;
    spec.entities = {
        {kId1, kSection, ionPayload("s1")},
        {kId2, kStoryline, ionPayload("l1")},
        {kId1, kStyle, ionPayload("st1")},
        {kId2, kAnchor, ionPayload("a1")},
    };
    return spec;
}

TEST_F(BinaryStorageTest, FragmentsByIdTypeAndBoth) {
    std::shared_ptr<qzsdk::IBookStorage> storage;
    ASSERT_EQ(open(sample(), storage), 0);
    EXPECT_EQ(storage->getStorageType(), 0);
    EXPECT_EQ(storage->getCapabilities(), 4u);
    EXPECT_FALSE(storage->isWritable());

    qzsdk::ObjectStreams byType;
    ASSERT_EQ(storage->getObjectStreamsByType(byType, kSection), 0);
    ASSERT_EQ(byType.size(), 1u);
    EXPECT_EQ(payloadOf(byType[0]), ion("s1"));
    // The stream carries the id of its entity, so a caller that searched by type can learn which
    // entity it got.
    EXPECT_EQ(byType[0]->getId(), kId1);

    // Styles and anchors are not in the type index but are found by type.
    for (SymbolID type : {kStyle, kAnchor}) {
        qzsdk::ObjectStreams found;
        EXPECT_EQ(storage->getObjectStreamsByType(found, type), 0) << type;
        EXPECT_EQ(found.size(), 1u) << type;
    }

    std::shared_ptr<qzsdk::IObjectStream> one;
    // The type comes before the id in this call; both are SymbolIDs, so the compiler won't notice
    // them swapped.
    ASSERT_EQ(storage->getObjectStreamByIdAndType(one, kStoryline, kId2), 0);
    EXPECT_EQ(payloadOf(one), ion("l1"));

    std::shared_ptr<qzsdk::IObjectStream> untouched;
    // Sections exist and kId2 exists, but no section has that id. Both must match in the same
    // entity, or the result is 13 and the caller's pointer is left null.
    EXPECT_EQ(storage->getObjectStreamByIdAndType(untouched, kSection, kId2), 13);
    EXPECT_EQ(untouched, nullptr);
    qzsdk::ObjectStreams none;
    EXPECT_EQ(storage->getObjectStreamsByType(none, qzSymbol("metadata")), 13);
    EXPECT_EQ(storage->getObjectStream(untouched, qzSymbol("metadata")), 13);
}

TEST_F(BinaryStorageTest, SummaryOfTheOpenContainers) {
    ContainerSpec spec = sample();
    spec.capabilities = {{"vztgen.textBlock", 1}};
    spec.documentSymbols = {"chapter-one", "chapter-two"};
    // documentSymbolId counts from 1, so 2 stands for "chapter-two", the second name in the list
    // above.
    spec.entities.push_back({documentSymbolId(2), kSection, ionPayload("s2")});
    std::shared_ptr<qzsdk::IBookStorage> storage;
    ASSERT_EQ(open(spec, storage), 0);
    auto* binary = static_cast<qzsdk::BinaryStorage*>(storage.get());
    EXPECT_EQ(binary->documentSymbolCount(), 2u);
    auto containers = binary->describeContainers();
    ASSERT_EQ(containers.size(), 1u);
    auto const& only = containers[0];
    EXPECT_EQ(only.header.version, 2);
    EXPECT_EQ(only.info.containerId, "container-1");
    ASSERT_EQ(only.formatCapabilities.size(), 1u);
    EXPECT_EQ(only.formatCapabilities[0].first, "vztgen.textBlock");
    // Four entities from sample() and the one added here.
    ASSERT_EQ(only.entries.size(), 5u);
    // Entries are listed in ascending order of type, with equal types allowed: sample() was packed
    // in another order, and its kId1 and kId2 entries now sit next to a second section.
    for (std::size_t i = 1; i < only.entries.size(); ++i) {
        EXPECT_LE(only.entries[i - 1].type, only.entries[i].type);
    }
    // The summary shows ids as the book knows them, not as the container numbers its own symbols,
    // so the expected id is looked up by name in the book's table.
    SymbolID translated = storage->getSymbolTable()->stringToSymbol("chapter-two", 0);
    EXPECT_TRUE(std::any_of(only.entries.begin(), only.entries.end(), [&](auto const& e) {
        return e.id == translated && e.type == kSection;
    }));
}

// Both entities share id and type, so only their order in the container tells them apart, and the
// second replaces the first.
TEST_F(BinaryStorageTest, LaterEntryWithTheSameIdWins) {
    ContainerSpec spec;
    spec.entities = {{kId1, kSection, ionPayload("first")}, {kId1, kSection, ionPayload("second")}};
    std::shared_ptr<qzsdk::IBookStorage> storage;
    ASSERT_EQ(open(spec, storage), 0);
    std::shared_ptr<qzsdk::IObjectStream> object;
    ASSERT_EQ(storage->getObjectStream(object, kId1), 0);
    EXPECT_EQ(payloadOf(object), ion("second"));
}

TEST_F(BinaryStorageTest, IndexRemainderIsIgnored) {
    ContainerSpec spec = sample();
    spec.entities.resize(2);
    // An index entry takes 24 bytes: 2 * 24 + 2 = 50, which holds two whole entries and 2 bytes
    // over. The leftover bytes neither fail the open nor hide the last entry, which is the one
    // looked up below.
    spec.indexTail = 2;  // 50 bytes: two entries
    std::shared_ptr<qzsdk::IBookStorage> storage;
    ASSERT_EQ(open(spec, storage), 0);
    std::shared_ptr<qzsdk::IObjectStream> object;
    EXPECT_EQ(storage->getObjectStream(object, kId2), 0);
}

// Opening still returns 0, so success doesn't prove that a container was added. The search for
// sections, which sample() does have, is what shows it.
TEST_F(BinaryStorageTest, ContainerWithoutIdIsSilentlyNotAdded) {
    ContainerSpec spec = sample();
    spec.containerId.reset();
    std::shared_ptr<qzsdk::IBookStorage> storage;
    ASSERT_EQ(open(spec, storage), 0);
    qzsdk::ObjectStreams found;
    EXPECT_EQ(storage->getObjectStreamsByType(found, kSection), 13);
}

// One way to spoil a sound container and the code that opening it must give. A plain function
// pointer is enough, since the lambdas in the table capture nothing.
struct BrokenCase {
    char const* name;
    void (*breakIt)(ContainerSpec&);
    int result;
};

TEST_F(BinaryStorageTest, BrokenContainersGiveTheirCodesAndLeaveNoFragments) {
    // Ranges outside the file give 4, whichever part they belong to. The large index length is
    // chosen for its low bits: 1 << 33 cut to 32 bits is 0, which would pass for an empty index.
    // The length of -24 is a whole number of entries, so only its sign gives it away.
    BrokenCase const cases[] = {
        {"wrong magic", [](ContainerSpec& s) { s.magic = "CONX"; }, 39},
        {"version 3", [](ContainerSpec& s) { s.version = 3; }, 18},
        {"info outside the file", [](ContainerSpec& s) { s.infoOffset = 0xFFFFFFF0u; }, 4},
        {"info length past the end", [](ContainerSpec& s) { s.infoLength = 100000; }, 4},
        {"info not Ion",
         [](ContainerSpec& s) {
             s.rawInfo = Bytes{1, 2, 3};
         },
         4},
        {"index outside the file", [](ContainerSpec& s) { s.indexOffset = 0x7FFFFFF0; }, 4},
        {"negative index length", [](ContainerSpec& s) { s.indexLength = -24; }, 4},
        {"index length above 32 bits", [](ContainerSpec& s) { s.indexLength = 1ll << 33; }, 4},
        {"unknown capability",
         [](ContainerSpec& s) {
             // A capability name the reader doesn't know is refused even at version 1, with the
             // same code as an unsupported container version.
             s.capabilities = {{"vztgen.unknown", 1}};
         },
         18},
        {"newer capability",
         [](ContainerSpec& s) {
             // The name is known, and version 2 of it is accepted in
             // SupportedCapabilitiesAreAccepted, so it is the version alone that is refused here.
             s.capabilities = {{"vztgen.positionMaps", 3}};
         },
         18},
        {"capabilities outside the file",
         [](ContainerSpec& s) {
             s.capabilities = {{"vztgen.textBlock", 1}};
             // The capability itself is a supported one, so the 4 comes from the offset of
             // 1048576, far past the end of this small file.
             s.capabilitiesOffset = 1 << 20;
         },
         4},
        {"document symbols outside the file",
         [](ContainerSpec& s) {
             s.documentSymbols = {"x"};
             s.docSymbolLength = 1 << 20;
         },
         4},
        {"document symbols not a table",
         [](ContainerSpec& s) {
             s.documentSymbols = {"x"};
             // Three bytes lie inside the file, so the range check passes and the cut-off table
             // fails only when it is parsed. That is why the code is 1 here and 4 in the case
             // before.
             s.docSymbolLength = 3;
         },
         1},
    };
    for (auto const& c : cases) {
        // Each case starts from a fresh sample, so damage from one case can't carry over to the
        // next.
        ContainerSpec spec = sample();
        c.breakIt(spec);
        std::shared_ptr<qzsdk::IBookStorage> storage;
        EXPECT_EQ(open(spec, storage), c.result) << c.name;
        // A failed open still hands out a storage. It is an empty one: sections are in sample(),
        // yet the search below finds none.
        ASSERT_NE(storage, nullptr) << c.name;
        qzsdk::ObjectStreams found;
        EXPECT_EQ(storage->getObjectStreamsByType(found, kSection), 13) << c.name;
    }
}

TEST_F(BinaryStorageTest, SupportedCapabilitiesAreAccepted) {
    ContainerSpec spec = sample();
    // Versions up to the supported one pass, down to 0 for the last name; version 3 of
    // positionMaps is refused in the table of broken containers.
    spec.capabilities = {
        {"vztgen.textBlock", 1}, {"vztgen.positionMaps", 2}, {"vztgen.pidMapWithOffset", 0}};
    std::shared_ptr<qzsdk::IBookStorage> storage;
    EXPECT_EQ(open(spec, storage), 0);
}

// The bounds of an entity are checked when it is read and not when the container is opened, so one
// bad index entry costs only that entity. The two overflow cases need checks that don't simply
// add: an offset of 2^64 - 5 plus a length of 10 wraps round to 5, which looks like a place inside
// the file.
TEST_F(BinaryStorageTest, BrokenEntitiesAreRefusedWhenRead) {
    struct Case {
        char const* name;
        void (*breakIt)(PackedEntity&);
    } const cases[] = {
        {"header longer than entity", [](PackedEntity& e) { e.entityHeaderLength = 1000; }},
        {"offset past the end", [](PackedEntity& e) { e.indexOffset = 1ull << 40; }},
        {"offset that overflows", [](PackedEntity& e) { e.indexOffset = ~0ull - 4; }},
        {"length past the end", [](PackedEntity& e) { e.indexLength = 1ull << 40; }},
        {"length that overflows", [](PackedEntity& e) { e.indexLength = ~0ull; }},
        {"shorter than its header", [](PackedEntity& e) { e.indexLength = 4; }},
    };
    for (auto const& c : cases) {
        ContainerSpec spec = sample();
        // The first entity is the section with kId1. The style that shares this id is left sound,
        // yet the lookup by id alone must still report 4 and not fall back to it.
        c.breakIt(spec.entities[0]);
        std::shared_ptr<qzsdk::IBookStorage> storage;
        ASSERT_EQ(open(spec, storage), 0) << c.name;
        std::shared_ptr<qzsdk::IObjectStream> object;
        EXPECT_EQ(storage->getObjectStream(object, kId1), 4) << c.name;
        EXPECT_EQ(object, nullptr) << c.name;
        // The sound entities stay reachable.
        EXPECT_EQ(storage->getObjectStream(object, kId2), 0) << c.name;
    }
}

// The second container has two entries against one in the first. Whichever is the default, lookups
// by id must reach both, and lookups by type must gather from both.
TEST_F(BinaryStorageTest, SecondContainerWithMoreEntriesBecomesDefault) {
    ContainerSpec first;
    first.entities = {{kId1, kSection, ionPayload("first")}};
    ContainerSpec second;
    second.containerId = "container-2";
    second.entities = {{kId2, kSection, ionPayload("second")},
                       {qzSymbol("metadata"), kStoryline, ionPayload("m")}};
    std::shared_ptr<qzsdk::IBookStorage> storage;
    // The files are named "a", "b" and "c", because the default name would write the second
    // container over the first while the storage has it open.
    ASSERT_EQ(qzsdk::openBinaryStorage(storage, file(first, "a").c_str()), 0);
    qzds::ImmutableString id;
    ASSERT_EQ(storage->addContainer(file(second, "b").c_str(), id), 0);
    // addContainer reports the id it read from the file through its second argument.
    EXPECT_STREQ(id.cstring(), "container-2");
    EXPECT_FALSE(storage->isNewContainerId("container-2"));
    EXPECT_TRUE(storage->isNewContainerId("container-3"));
    // An empty id counts as new, even with containers already open.
    EXPECT_TRUE(storage->isNewContainerId(""));

    std::shared_ptr<qzsdk::IObjectStream> object;
    ASSERT_EQ(storage->getObjectStream(object, kId1), 0);
    EXPECT_EQ(payloadOf(object), ion("first"));
    ASSERT_EQ(storage->getObjectStream(object, kId2), 0);
    EXPECT_EQ(payloadOf(object), ion("second"));
    qzsdk::ObjectStreams sections;
    ASSERT_EQ(storage->getObjectStreamsByType(sections, kSection), 0);
    EXPECT_EQ(sections.size(), 2u);

    // The same container id again changes nothing.
    ContainerSpec again = first;
    // The contents are those of the first container under an id that is already taken. Code 3
    // refuses it by the id, without regard to what it holds.
    again.containerId = "container-2";
    EXPECT_EQ(storage->addContainer(file(again, "c").c_str(), id), 3);
    // Emptied first, so that the two sections counted below can only come from this search. Had
    // the repeated container been added, there would be three.
    sections.clear();
    ASSERT_EQ(storage->getObjectStreamsByType(sections, kSection), 0);
    EXPECT_EQ(sections.size(), 2u);
}

// A container numbers its own symbols from 1, and these numbers mean nothing in another container.
// On opening, each is mapped to an id in the book's symbol table by its name, and the entities are
// then found under the mapped id. A name of "$" alone goes through like any other.
TEST_F(BinaryStorageTest, DocumentSymbolsAreTranslatedIntoTheBook) {
    ContainerSpec spec;
    spec.documentSymbols = {"chapter-one", "$"};
    spec.entities = {{documentSymbolId(1), kSection, ionPayload("c1")},
                     {documentSymbolId(2), kSection, ionPayload("n")},
                     {kId1, kStyle, ionPayload("s")}};
    std::shared_ptr<qzsdk::IBookStorage> storage;
    ASSERT_EQ(open(spec, storage), 0);
    qzsdk::ISymbolTable* table = storage->getSymbolTable();
    SymbolID chapter = table->stringToSymbol("chapter-one", 0);
    // An id of 0 is taken as "no such symbol", so the lookup below would be pointless with it.
    ASSERT_NE(chapter, 0u);
    std::shared_ptr<qzsdk::IObjectStream> object;
    ASSERT_EQ(storage->getObjectStream(object, chapter), 0);
    EXPECT_EQ(payloadOf(object), ion("c1"));
    EXPECT_NE(table->stringToSymbol("$", 0), 0u);
    // Format symbols keep their ids.
    EXPECT_EQ(storage->getObjectStream(object, kId1), 0);

    // Resources are looked up by the name's symbol.
    void* buffer = nullptr;
    int size = 0;
    // The second argument is the length of the name in bytes, 11 for "chapter-one".
    qzds::ImmutableString name("chapter-one", 11);
    ASSERT_EQ(storage->readResource(&buffer, &size, name), 0);
    EXPECT_EQ(std::string(static_cast<char*>(buffer), size), ion("c1"));
    // readResource hands over a buffer that the caller must release with free, not delete.
    std::free(buffer);
    // Neither the book's entities nor its symbols include this name, and the result is the 13 of a
    // missing entity, not an error of its own.
    EXPECT_EQ(storage->readResource(&buffer, &size, qzds::ImmutableString("nothing", 7)), 13);
}

// Adding a container is all or nothing. The broken one has a readable id and symbol list and fails
// only at its index, so whatever was taken from it before that point must leave no trace in the
// lookups.
TEST_F(BinaryStorageTest, FailedSecondContainerLeavesTheBookAsItWas) {
    ContainerSpec first;
    first.entities = {{kId1, kSection, ionPayload("first")}};
    std::shared_ptr<qzsdk::IBookStorage> storage;
    ASSERT_EQ(qzsdk::openBinaryStorage(storage, file(first, "a").c_str()), 0);
    ContainerSpec broken;
    broken.containerId = "container-2";
    broken.documentSymbols = {"new-symbol"};
    broken.entities = {{documentSymbolId(1), kSection, ionPayload("x")},
                       {kId2, kSection, ionPayload("y")}};
    broken.indexLength = 1 << 20;  // the index lies past the end of the file
    qzds::ImmutableString id;
    EXPECT_EQ(storage->addContainer(file(broken, "b").c_str(), id), 4);
    // The id isn't kept from the failed attempt, so a sound container with the same id would not
    // be turned away as a repeat.
    EXPECT_TRUE(storage->isNewContainerId("container-2"));
    qzsdk::ObjectStreams sections;
    ASSERT_EQ(storage->getObjectStreamsByType(sections, kSection), 0);
    // Only the section of the first container; the broken one held two more.
    EXPECT_EQ(sections.size(), 1u);
    std::shared_ptr<qzsdk::IObjectStream> object;
    EXPECT_EQ(storage->getObjectStream(object, kId1), 0);
}

// openBookStorage picks the kind of storage from the file's contents. When nothing matches it
// returns 39 and leaves a binary storage with no containers, so the pointer may be used but every
// caller has to check the code.
TEST_F(BinaryStorageTest, OpeningAFileOfNoKnownKindLeavesAnEmptyContainerStorage) {
    std::string path = dir_ + "/other";
    ASSERT_TRUE(writeFile(path, Bytes{'%', 'P', 'D', 'F'}));
    std::shared_ptr<qzsdk::IBookStorage> storage;
    EXPECT_EQ(qzsdk::openBookStorage(storage, path.c_str()), 39);
    ASSERT_NE(storage, nullptr);
    EXPECT_EQ(storage->getStorageType(), 0);
    EXPECT_EQ(static_cast<qzsdk::BinaryStorage*>(storage.get())->containerCount(), 0u);
    // Three bytes are fewer than the magic takes, so a file cut off inside it must end in the same
    // 39.
    ASSERT_TRUE(writeFile(path, Bytes{'C', 'O', 'N'}));
    EXPECT_EQ(qzsdk::openBookStorage(storage, path.c_str()), 39);
}

// The map says which containers hold an entity and which other entities it depends on. The answer
// begins with the entity's own container and goes on to those of its dependencies, as the selector
// allows.
TEST_F(BinaryStorageTest, ContainerEntitiesFollowDependencies) {
    SymbolID const a = qzSymbol("language"), b = qzSymbol("font_family"), c = qzSymbol("font_size"),
                   d = qzSymbol("font_style");
    ContainerSpec spec = sample();
    // Here a lives in c-one, b in c-two and d in c-three. The first list of a names b and its
    // second names d, so selector 0 adds c-two, selector 1 adds c-three, and 2 adds both. As b
    // depends on a in turn, following the links has to stop at entities already seen. A selector
    // of 7 follows nothing, and an entity the map doesn't hold gives an empty list with code 0.
    spec.entities.push_back({qzSymbol("metadata"), qzSymbol("container_entity_map"),
                             entityMapPayload({{"c-one", {a, c}}, {"c-two", {b}}, {"c-three", {d}}},
                                              {{a, {b}, {d}}, {b, {a}, {}}})});
    std::shared_ptr<qzsdk::IBookStorage> storage;
    ASSERT_EQ(open(spec, storage), 0);
    auto texts = [](std::vector<qzds::ImmutableString> const& names) {
        std::vector<std::string> out;
        for (auto const& name : names) out.emplace_back(name.cstring());
        return out;
    };
    struct Case {
        SymbolID id;
        int selector;
        std::vector<std::string> expected;
    } const cases[] = {
        {a, 0, {"c-one", "c-two"}},
        {a, 1, {"c-one", "c-three"}},
        {a, 2, {"c-one", "c-two", "c-three"}},
        {a, 7, {"c-one"}},
        {c, 2, {"c-one"}},
        {qzSymbol("font_weight"), 2, {}},
    };
    for (auto const& entry : cases) {
        std::vector<qzds::ImmutableString> names;
        EXPECT_EQ(storage->getContainerEntities(names, entry.id, entry.selector), 0);
        EXPECT_EQ(texts(names), entry.expected) << entry.id << " " << entry.selector;
    }
}

// Entity maps written by hand: what each one answers for `language` with every dependency
// followed (selector 2), or the failure of the whole map.
TEST_F(BinaryStorageTest, ContainerEntityMapEdgeCases) {
    SymbolID const e1 = qzSymbol("language"), e2 = qzSymbol("font_family");
    // Like the other writing helpers here, it turns the writer's 0 for success into true, so that
    // calls chained with && stop at the first failure.
    auto text = [](ionsdk::IonWriter& w, SymbolID field, char const* value) {
        return w.writeString(field, value, static_cast<int>(std::strlen(value))) == 0;
    };
    // Writes one element of the container list: a struct with an id and a list of the entities
    // held. Field 0 is passed for values inside a list, which have no field name. The two closing
    // calls end the list and then the struct.
    auto container = [&](ionsdk::IonWriter& w, char const* id, std::vector<SymbolID> const& held) {
        bool ok = w.startContainer(0, tid_STRUCT) == 0 && text(w, qzSymbol("id"), id) &&
                  w.startContainer(qzSymbol("contains"), tid_LIST) == 0;
        for (SymbolID entity : held) ok = ok && w.writeSymbol(0, entity) == 0;
        return ok && w.finishContainer() == 0 && w.finishContainer() == 0;
    };
    // Wraps the two callbacks in the outer struct. Each callback writes only the elements of its
    // list; opening and closing the lists stays here, so a callback must close whatever it opens
    // itself.
    auto map = [](std::function<bool(ionsdk::IonWriter&)> const& containers,
                  std::function<bool(ionsdk::IonWriter&)> const& dependencies) {
        return writePayload([&](ionsdk::IonWriter& w) {
            return w.startContainer(0, tid_STRUCT) == 0 &&
                   w.startContainer(qzSymbol("container_list"), tid_LIST) == 0 && containers(w) &&
                   w.finishContainer() == 0 &&
                   w.startContainer(qzSymbol("entity_dependencies"), tid_LIST) == 0 &&
                   dependencies(w) && w.finishContainer() == 0 && w.finishContainer() == 0;
        });
    };
    auto none = [](ionsdk::IonWriter&) { return true; };
    struct Case {
        char const* name;
        Bytes payload;
        int result;
        std::vector<std::string> expected;
    };
    Case const cases[] = {
        {"an entity named twice keeps its first container",
         map([&](ionsdk::IonWriter& w) {
             // Both containers claim e1. The first claim stands, so c-two is absent from the
             // answer.
             return container(w, "c-one", {e1}) && container(w, "c-two", {e1});
         }, none),
         0, {"c-one"}},
        {"only optional dependencies are recorded as optional",
         map([&](ionsdk::IonWriter& w) {
             return container(w, "c-one", {e1}) && container(w, "c-two", {e2});
         },
             [&](ionsdk::IonWriter& w) {
                 // Only the optional list is written, with no other list of dependencies beside
                 // it. Selector 2 follows it to e2, which brings in c-two.
                 return w.startContainer(0, tid_STRUCT) == 0 && w.writeSymbol(qzSymbol("id"), e1) == 0 &&
                        w.startContainer(qzSymbol("optional_dependencies"), tid_LIST) == 0 &&
                        w.writeSymbol(0, e2) == 0 && w.finishContainer() == 0 &&
                        w.finishContainer() == 0;
             }),
         0, {"c-one", "c-two"}},
        {"a container id given as a symbol fails the map",
         map([&](ionsdk::IonWriter& w) {
             // The id must be a string. One wrongly typed id fails the whole map with 4, where
             // stray values in a contains list are merely skipped.
             return w.startContainer(0, tid_STRUCT) == 0 && w.writeSymbol(qzSymbol("id"), e2) == 0 &&
                    w.finishContainer() == 0;
         }, none),
         4, {}},
        {"strings and numbers in a contains list are skipped",
         map([&](ionsdk::IonWriter& w) {
             return w.startContainer(0, tid_STRUCT) == 0 && text(w, qzSymbol("id"), "c-one") &&
                    w.startContainer(qzSymbol("contains"), tid_LIST) == 0 &&
                    text(w, 0, "language") && w.writeInt64(0, 7) == 0 &&
                    w.writeSymbol(0, e1) == 0 && w.finishContainer() == 0 &&
                    w.finishContainer() == 0;
         }, none),
         0, {"c-one"}},
    };
    for (auto const& entry : cases) {
        // Catches a helper that failed while writing, so that a case can't pass or fail because of
        // a payload other than the one it describes.
        ASSERT_FALSE(entry.payload.empty()) << entry.name;
        ContainerSpec container = sample();
        container.entities.push_back(
            {qzSymbol("metadata"), qzSymbol("container_entity_map"), entry.payload});
        std::shared_ptr<qzsdk::IBookStorage> storage;
        // Even the case with the bad map opens with 0: the map's contents are judged when it is
        // asked for, as the code of getContainerEntities below shows.
        ASSERT_EQ(open(container, storage), 0) << entry.name;
        std::vector<qzds::ImmutableString> names;
        EXPECT_EQ(storage->getContainerEntities(names, e1, 2), entry.result) << entry.name;
        std::vector<std::string> got;
        for (auto const& name : names) got.emplace_back(name.cstring());
        EXPECT_EQ(got, entry.expected) << entry.name;
    }
}

// A book with no map at all gives 1, while one whose map can't be read gives 4, so a caller can
// tell the two apart. In both cases the names stay empty.
TEST_F(BinaryStorageTest, ContainerEntitiesWithoutAMap) {
    std::shared_ptr<qzsdk::IBookStorage> storage;
    ASSERT_EQ(open(sample(), storage), 0);
    std::vector<qzds::ImmutableString> names;
    EXPECT_EQ(storage->getContainerEntities(names, kId1, 0), 1);

    ContainerSpec broken = sample();
    broken.entities.push_back({qzSymbol("metadata"), qzSymbol("container_entity_map"),
                               Bytes{0xE0, 0x01, 0x00, 0xEA, 0x21, 0x05}});
    ASSERT_EQ(open(broken, storage), 0);
    EXPECT_EQ(storage->getContainerEntities(names, kId1, 0), 4);
    EXPECT_TRUE(names.empty());
}

// The check passes when the caller lists no supported names or the book declares no versions.
// Otherwise one declared name has to match: "sdl.a" at version 1 passes against a supported 9,
// even with the unknown "sdl.b" beside it, while "sdl.b" alone gives 18. A fragment that can't be
// read gives 4.
TEST_F(BinaryStorageTest, SDLVersionsOfABook) {
    using Versions = std::vector<std::pair<std::string, std::int64_t>>;
    struct Case {
        char const* name;
        std::map<std::string, unsigned> supported;
        std::optional<Bytes> fragment;
        int result;
    } const cases[] = {
        {"nothing required", {}, sdlVersionPayload(Versions{{"other", 1}}), 0},
        {"book declares none", {{"sdl.a", 1}}, std::nullopt, 0},
        {"only another name", {{"sdl.a", 1}}, sdlVersionPayload(Versions{{"sdl.b", 1}}), 18},
        {"one of several",
         {{"sdl.a", 9}},
         sdlVersionPayload(Versions{{"sdl.b", 1}, {"sdl.a", 1}}),
         0},
        {"broken fragment", {{"sdl.a", 1}}, Bytes{0xE0, 0x01, 0x00, 0xEA, 0x21, 0x05}, 4},
    };
    for (auto const& c : cases) {
        ContainerSpec spec = sample();
        // Without a value no fragment is added at all, which is the case of a book that declares
        // nothing; an empty payload would be a different case.
        if (c.fragment) {
            spec.entities.push_back(
                {qzSymbol("metadata"), qzSymbol("qz.sdl_version"), *c.fragment});
        }
        std::shared_ptr<qzsdk::IBookStorage> storage;
        ASSERT_EQ(open(spec, storage), 0) << c.name;
        auto* binary = static_cast<qzsdk::BinaryStorage*>(storage.get());
        EXPECT_EQ(qzsdk::checkBookSDLVersions(*storage, c.supported, binary->formatCatalog()),
                  c.result)
            << c.name;
    }
}

TEST_F(BinaryStorageTest, WritingAndMissingFilesAreRefused) {
    std::shared_ptr<qzsdk::IBookStorage> storage;
    // A missing file has its own code, 12, distinct from the 39 for a file that exists but is of
    // no known kind.
    EXPECT_EQ(qzsdk::openBinaryStorage(storage, (dir_ + "/missing").c_str()), 12);
    ASSERT_EQ(open(sample(), storage), 0);
    // Calls that would change the book are refused with 19, even for an entity that exists, in
    // line with isWritable() being false.
    EXPECT_EQ(storage->deleteObject(kId1), 19);
    EXPECT_EQ(storage->deleteResource("x"), 19);
    EXPECT_EQ(storage->putResourceStream(nullptr, "x"), 19);
    EXPECT_EQ(storage->storeNotePayload(nullptr, static_cast<uint8_t*>(std::malloc(4)), 4, 0), 19);
    qzds::ImmutableString path;
    EXPECT_EQ(storage->resolveResourcePath(path, qzds::ImmutableString("x", 1)), 13);
    std::shared_ptr<qzsdk::IObjectStream> object;
    // Lookup by name gives 15, not the 13 of a missing entity: ids here are symbols, and
    // readResource is the call that goes from a name to its symbol.
    EXPECT_EQ(storage->getObjectStreamByName(object, "x"), 15);
    // The pool isn't made on opening. Until createIonReaderPool has been called the getter returns
    // null, so the order of these calls matters.
    EXPECT_EQ(storage->getIonReaderPool(), nullptr);
    EXPECT_EQ(storage->createIonReaderPool(), 0);
    EXPECT_NE(storage->getIonReaderPool(), nullptr);
}

}  // namespace

namespace {

// Writes the seed corpus of the container fuzzer when QZ_WRITE_FUZZ_SEEDS names a folder.
TEST(BinaryContainerSeeds, WrittenOnRequest) {
    char const* dir = std::getenv("QZ_WRITE_FUZZ_SEEDS");
    if (dir == nullptr) GTEST_SKIP() << "QZ_WRITE_FUZZ_SEEDS not set";
    qzsdk::BookFactory::initialize();
    ContainerSpec plain = sample();
    ContainerSpec symbols = sample();
    symbols.documentSymbols = {"chapter-one", "chapter-two"};
    symbols.entities.push_back({documentSymbolId(1), kSection, ionPayload("c1")});
    ContainerSpec capabilities = sample();
    capabilities.capabilities = {{"vztgen.textBlock", 1}};
    ContainerSpec broken = sample();
    // This damage lets the container open and shows only when the entity is read, so the seed
    // leads past the opening checks.
    broken.entities[0].entityHeaderLength = 1000;
    ContainerSpec maps = sample();
    maps.entities.push_back({qzSymbol("metadata"), qzSymbol("container_entity_map"),
                             entityMapPayload({{"c-one", {kId1}}}, {{kId1, {kId2}, {}}})});
    // Takes another id than the map above, so the two fragments don't share one.
    maps.entities.push_back(
        {qzSymbol("font_size"), qzSymbol("qz.sdl_version"), sdlVersionPayload({{"sdl.a", 1}})});
    // Holds pointers to the specs above, which avoids copying them; they must stay alive until the
    // loop has packed them.
    std::pair<char const*, ContainerSpec const*> const seeds[] = {{"plain", &plain},
                                                                  {"symbols", &symbols},
                                                                  {"capabilities", &capabilities},
                                                                  {"broken_entity", &broken},
                                                                  {"maps", &maps}};
    for (auto const& [name, spec] : seeds) {
        EXPECT_TRUE(writeFile(std::string(dir) + "/" + name, packContainer(*spec)));
    }
    qzsdk::BookFactory::terminate();
}

}  // namespace
