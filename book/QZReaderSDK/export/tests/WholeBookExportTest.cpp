// A whole open book exported into a database store: one transaction that commits, every
// object stored once, the resource files under safe names, the stored fragments opened
// again as a book equal to the source object by object, and a failure at any point
// leaving the store as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/filesystem.hpp>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ExportFixtures.h"
#include "InMemoryDBStorage.h"
#include "WholeBook.h"
#include "export/BookExportSource.h"
#include "export/BookExporter.h"
#include "model/AuxiliaryData.h"
#include "model/BookMetadata.h"
#include "model/BookNavigationInfo.h"
#include "model/ContentFeatures.h"
#include "model/DocSection.h"
#include "model/DocumentData.h"
#include "model/EmbeddedFontRecord.h"
#include "model/IBookPositionInfo.h"
#include "model/LayoutImpl.h"
#include "model/ParagraphElement.h"
#include "model/ReadingOrderWrapper.h"
#include "model/Resource.h"
#include "model/RubyContent.h"
#include "model/StoryLine.h"
#include "model/Structure.h"
#include "model/VZTObject.h"
#include "storage/BookFactory.h"
#include "qzsdk/ISymbolTable.h"
#include "qzsdk/PropertyList.h"
#include "search/SearchCriteria.h"
#include "search/SearchManager.h"
#include "search/SearchResult.h"
#include "storage/DBStorageConfig.h"
#include "storage/IBookStorage.h"
#include "storage/LocalDBStorage.h"

namespace {

// An object's text without its switch maps, whose positions name elements by number in a
// book from the text storage and by name in a store.
std::string withoutSwitchMaps(std::string text) {
    std::string const field = ",reading_order_switch_map:[";
    std::size_t at = text.find(field);
    if (at == std::string::npos) return text;
    std::size_t end = at + field.size();
    for (int depth = 1; end < text.size() && depth > 0; ++end) {
        if (text[end] == '[') ++depth;
        if (text[end] == ']') --depth;
    }
    return text.erase(at, end - at);
}

// The element names a stored switch map's positions give, in order.
std::vector<std::string> switchTargets(std::string const& stored) {
    std::vector<std::string> names;
    std::string const key = "_position:{id:vzt_id::\"";
    for (std::size_t at = stored.find(key); at != std::string::npos;
         at = stored.find(key, at + 1)) {
        std::size_t from = at + key.size();
        names.push_back(stored.substr(from, stored.find('"', from) - from));
    }
    return names;
}

using namespace qzsdk;
using exporttest::FailingWriterExporter;
using exporttest::InMemoryDBStorage;
using exporttest::StoredFragment;
using exporttest::TempDir;

// The objects of the whole book by fragment type, as the book's own lookup reaches them.
struct Expected {
    char const* type;
    char const* id;
};
Expected const kObjects[] = {
    {"style", "base"},
    {"style", "heading"},
    {"section", "c1"},
    {"section", "c2"},
    {"section", "c3"},
    {"storyline", "main"},
    {"storyline", "second"},
    {"storyline", "aside"},
    {"structure", "s_named"},
    {"ruby_content", "rb1"},
    {"anchor", "a_end"},
    {"anchor", "a_web"},
    {"auxiliary_data", "main-ad"},
    {"external_resource", "cover"},
    {"external_resource", "pic"},
    {"external_resource", "icon1"},
};

SymbolID symbol(IDigitalBook& book, char const* text) {
    return book.getSymbolTable()->registerSymbol(text, -1);
}

// Through the book's export view, as the exporter asks for it.
std::shared_ptr<IVZTObject> objectOf(IDigitalBook& book, char const* type, char const* id) {
    auto key = std::make_shared<VZTObjectInfo>(symbol(book, id), symbol(book, type));
    std::shared_ptr<IVZTObject> out;
    BookExportSource(book).getObject(key, out);
    return out;
}

std::string text(IDigitalBook& book, PropertyValue const& value) {
    if (value.isString()) {
        qzds::ImmutableString s;
        if (value.asString(book.getStringTable(), s) == 0 && s.cstring()) return s.cstring();
        return {};
    }
    if (value.isSymbol()) return book.getSymbolTable()->getSymbolString(value.getPayload());
    if (value.isInteger()) return std::to_string(value.asInt());
    return value.isUnset() ? std::string() : std::string("?");
}

// What a structure holds, without the ids the export gives or takes: its type, text,
// the names it refers to, its style events and, in order, its children.
std::string shape(IDigitalBook& book, IStructure& structure, int depth = 0) {
    if (depth > 32) return "...";
    __PropertyList* list = structure.getRawPropertyList();
    std::string out = "(" + book.getSymbolTable()->getSymbolString(structure.getType());
    for (char const* name : {"content", "style", "resource_name", "story_name", "link_to"}) {
        PropertyValue value = list->getProperty(book.getSymbolTable()->registerSymbol(name, -1));
        if (!value.isUnset()) out += std::string(" ") + name + "=" + text(book, value);
    }
    for (auto const& element : structure.getContentElements()) {
        if (element && element->myType() == ParagraphElement::kText) {
            auto const& buffer = static_cast<TextElement const&>(*element).getText();
            char const* bytes = reinterpret_cast<char const*>(buffer.getRawData());
            out += " \"" + std::string(bytes ? bytes : "", bytes ? buffer.byteLength() : 0) + "\"";
        } else if (element) {
            out += " element" + std::to_string(element->myType());
        }
    }
    if (auto events = structure.getEvents()) {
        for (EventsData const& event : *events) {
            out += " event@" + std::to_string(event.getOffset().value()) + "+" +
                   std::to_string(event.getLength().value());
        }
    }
    for (auto const& child : structure.getChildList()) {
        if (child) out += " " + shape(book, *child, depth + 1);
    }
    return out + ")";
}

std::vector<std::string> readingOrders(IDigitalBook& book) {
    std::vector<std::string> out;
    std::shared_ptr<IBookContent> content;
    if (book.getBookContent(content) != 0) return out;
    for (unsigned i = 0; i < content->getReadingOrderCount(); ++i) {
        std::shared_ptr<IReadingOrder> order;
        if (content->getReadingOrderAt(i, order) != 0 || !order) continue;
        std::string sections;
        for (SymbolID section : order->getSections()) {
            sections += book.getSymbolTable()->getSymbolString(section) + " ";
        }
        out.push_back(sections);
    }
    return out;
}

std::vector<EmbeddedFontRecord> fontRecords(IDigitalBook& book) {
    std::shared_ptr<IBookContent> content;
    std::vector<EmbeddedFontRecord> const* records = nullptr;
    if (book.getBookContent(content) != 0 || content->getEmbeddedFontRecords(records) != 0 ||
        !records) {
        return {};
    }
    return *records;
}

std::string metadataTitle(IDigitalBook& book) {
    std::shared_ptr<IMetadata> metadata;
    if (book.getBookMetadata(metadata) != 0) return {};
    auto own = std::dynamic_pointer_cast<BookMetadata>(metadata);
    if (!own || !own->getPropertyList()) return {};
    return text(book, own->getPropertyList()->getProperty(qzSymbol("title")));
}

// Each test runs over a store held in memory, and over the SQLite database storage (the
// memory store then records what went to the database and, after the export, holds what
// the database holds).
class WholeBookExport : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        ASSERT_EQ(exporttest::openWholeBook(bookDir_, book_), 0);
        db_ = std::make_shared<InMemoryDBStorage>(boost::filesystem::path(storeDir_.path()));
        if (GetParam()) {
            ASSERT_EQ(LocalDBStorage::open(db_->backing,
                                           boost::filesystem::path(storeDir_.path()) / "book.vzb",
                                           "book", DBStorageConfig(), 3, "QZCustomVfs"),
                      0);
        }
    }

    int exportBook(bool copyResources = true, bool binary = false) {
        int rc = book_->exportToDatabase(db_, copyResources, binary);
        if (int reloaded = db_->reloadFromBacking(); reloaded != 0) return 1000 + reloaded;
        return rc;
    }
    std::vector<std::string> storedOfType(char const* type) const {
        std::vector<std::string> out;
        for (auto const& [id, fragment] : db_->fragments) {
            auto types = fragment.values("element_type");
            if (std::find(types.begin(), types.end(), type) != types.end()) out.push_back(id);
        }
        return out;
    }

    void expectSameBook(std::vector<std::shared_ptr<IVZTObject>> const& exported,
                        std::shared_ptr<IDigitalBook> const& copy);

    TempDir bookDir_, storeDir_, reopenedDir_;
    std::shared_ptr<IDigitalBook> book_;
    std::shared_ptr<InMemoryDBStorage> db_;
};

// The fixture holds what it says: every object the export walks is there to be read, so
// that a fragment missing from the store is the export's fault.
TEST_P(WholeBookExport, FixtureHoldsEveryKindOfFragment) {
    for (Expected const& e : kObjects) {
        EXPECT_NE(objectOf(*book_, e.type, e.id), nullptr) << e.type << " " << e.id;
    }
    EXPECT_EQ(readingOrders(*book_), (std::vector<std::string>{"c1 c2 ", "c3 "}));
    EXPECT_EQ(metadataTitle(*book_), "Whole Book");
    std::shared_ptr<ICategorisedMetadata> categorised;
    EXPECT_EQ(book_->getCategorisedMetadata("pruvet_title_metadata", categorised), 0);

    BookExportSource source(*book_);
    std::shared_ptr<IVZTObject> features;
    ASSERT_EQ(source.getContentFeatures(features), 0);
    EXPECT_NE(features, nullptr);
    ASSERT_EQ(fontRecords(*book_).size(), 1u);

    std::shared_ptr<IBookNavigationInfo> info;
    ASSERT_EQ(book_->getBookNavigationInfo(info), 0);
    auto navigation = std::dynamic_pointer_cast<BookNavigationInfo>(info);
    ASSERT_NE(navigation, nullptr);
    navigation->ensureLoaded();
    std::shared_ptr<BookNavigation> bookNavigation;
    std::shared_ptr<SectionNavigation> sectionNavigation;
    EXPECT_EQ(navigation->getBookNavigationObject(bookNavigation), 0);
    EXPECT_NE(bookNavigation, nullptr);
    EXPECT_EQ(navigation->getSectionNavigationObject(sectionNavigation), 0);
    EXPECT_NE(sectionNavigation, nullptr);

    std::shared_ptr<IBookContent> content;
    ASSERT_EQ(book_->getBookContent(content), 0);
    std::shared_ptr<IPathBundle> bundle;
    EXPECT_EQ(content->getPathBundle(symbol(*book_, "pb1"), bundle), 0);

    // The first section's page template is a structure with a child; the main story line
    // has text with style events, a nested structure, an embedded one and a named one.
    auto c1 = std::dynamic_pointer_cast<IDocSection>(objectOf(*book_, "section", "c1"));
    ASSERT_NE(c1, nullptr);
    ASSERT_EQ(c1->getPageTemplates().size(), 1u);
    auto templateStructure = c1->getPageTemplates()[0]->getStructure();
    ASSERT_NE(templateStructure, nullptr);
    EXPECT_EQ(templateStructure->getChildList().size(), 1u);
    auto main = std::dynamic_pointer_cast<IStoryLine>(objectOf(*book_, "storyline", "main"));
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(shape(*book_, *main->getStructure()),
              "(storyline story_name=main (text style=heading \"Call me Ishmael.\" event@0+4 "
              "event@5+2 event@8+7) (container (text \"nested\") (text \"Look: \" element2 "
              "\" there.\" (image resource_name=pic))) (text link_to=a_web \"A structure of "
              "its own.\"))");
}

// The files under the store's resource folder, by name.
std::map<std::string, std::string> resourceFolder(TempDir const& dir) {
    std::map<std::string, std::string> out;
    boost::filesystem::path folder = boost::filesystem::path(dir.path()) / "res";
    boost::system::error_code ec;
    if (!boost::filesystem::is_directory(folder, ec)) return out;
    for (auto const& entry : boost::filesystem::directory_iterator(folder, ec)) {
        std::ifstream in(entry.path().string(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        out[entry.path().filename().string()] = bytes.str();
    }
    return out;
}

TEST_P(WholeBookExport, CommitsEveryObjectOnce) {
    ASSERT_EQ(exportBook(), 0);
    EXPECT_EQ(db_->commits, 1);
    EXPECT_EQ(db_->rollbacks, 0);
    EXPECT_FALSE(db_->inTransaction);

    std::set<std::string> seen;
    for (std::string const& id : db_->putOrder) EXPECT_TRUE(seen.insert(id).second) << id;
    for (Expected const& e : kObjects) {
        ASSERT_EQ(db_->fragments.count(e.id), 1u) << e.id;
        EXPECT_EQ(db_->fragments[e.id].values("element_type"), std::vector<std::string>{e.type})
            << e.id;
    }
    for (char const* root : {"metadata", "book_metadata", "document_data", "book_navigation",
                             "section_navigation", "$ion_symbol_table", "max_id"}) {
        EXPECT_EQ(db_->fragments.count(root), 1u) << root;
    }
    EXPECT_EQ(storedOfType("content_features").size(), 1u);
    EXPECT_EQ(storedOfType("font").size(), 1u);
    // A section names its story line and style; a story line its structures and what
    // they name.
    auto children = db_->fragments["c2"].values("child");
    EXPECT_NE(std::find(children.begin(), children.end(), "second"), children.end());

    // Anchors go in after every other object of the book.
    auto position = [&](std::string const& id) {
        return std::find(db_->putOrder.begin(), db_->putOrder.end(), id) - db_->putOrder.begin();
    };
    for (Expected const& e : kObjects) {
        if (std::string(e.type) == "anchor") continue;
        EXPECT_LT(position(e.id), position("a_end")) << e.id;
        EXPECT_LT(position(e.id), position("a_web")) << e.id;
    }

    // Each file once, under its plain file name, with its bytes; a second file of the same
    // name goes under its whole location.
    auto const& files = exporttest::wholeBookFiles();
    std::map<std::string, std::string> const expected{
        {"cover.jpg", files.at("images/cover.jpg")},
        {"pic.png", files.at("images/pic.png")},
        {"serif.ttf", files.at("fonts/serif.ttf")},
        {"icons-pic.png", files.at("icons/pic.png")},
    };
    EXPECT_EQ(resourceFolder(storeDir_), expected);
    for (auto const& [name, bytes] : expected) {
        ASSERT_EQ(db_->fragments.count(name), 1u) << name;
        EXPECT_EQ(db_->fragments[name].kind, kPathPayload) << name;
        EXPECT_EQ(db_->fragments[name].text(), "res/" + name);
    }
}

// The copy holds what the source held, object by object: `exported` are the source's
// objects as the export prepared them, in the order of kObjects.
void WholeBookExport::expectSameBook(std::vector<std::shared_ptr<IVZTObject>> const& exported,
                                     std::shared_ptr<IDigitalBook> const& copy) {
    // Object by object: what each holds, as its own writing gives it. Resources now name
    // their files in the store.
    std::map<std::string, std::pair<std::string, std::string>> const locations{
        {"cover", {"images/cover.jpg", "cover.jpg"}},
        {"pic", {"images/pic.png", "pic.png"}},
        {"icon1", {"icons/pic.png", "icons-pic.png"}}};
    for (std::size_t i = 0; i < std::size(kObjects); ++i) {
        Expected const& e = kObjects[i];
        auto read = objectOf(*copy, e.type, e.id);
        ASSERT_NE(exported[i], nullptr) << e.id;
        ASSERT_NE(read, nullptr) << e.id;
        // Positions name their structures in the store: they are compared below, as
        // both books write them into a store.
        if (std::string(e.type) == "anchor") continue;
        int sourceResult = -1, readResult = -1;
        std::string written = exporttest::objectText(*book_, *exported[i], false, sourceResult);
        EXPECT_EQ(sourceResult, 0) << e.id;
        if (auto moved = locations.find(e.id); moved != locations.end()) {
            std::string const from = "location:\"" + moved->second.first + "\"";
            if (auto at = written.find(from); at != std::string::npos) {
                written.replace(at, from.size(), "location:\"" + moved->second.second + "\"");
            }
        }
        std::string const reread = exporttest::objectText(*copy, *read, false, readResult);
        EXPECT_EQ(readResult, 0) << e.id;
        if (std::string(e.type) == "auxiliary_data") {
            // Its entries are a map: compared by key.
            auto sourceData = std::dynamic_pointer_cast<IAuxiliaryData>(exported[i]);
            auto readData = std::dynamic_pointer_cast<IAuxiliaryData>(read);
            ASSERT_TRUE(sourceData && readData);
            for (char const* key : {"k", "note"}) {
                PropertyValue a, b;
                EXPECT_EQ(sourceData->getValue(key, a), 0) << key;
                EXPECT_EQ(readData->getValue(key, b), 0) << key;
                EXPECT_EQ(text(*copy, b), text(*book_, a)) << key;
            }
            continue;
        }
        // Switch maps hold positions: compared in the store, below.
        EXPECT_EQ(withoutSwitchMaps(reread), withoutSwitchMaps(written)) << e.id;
    }

    // Story lines and page templates by their structures.
    for (char const* story : {"main", "second", "aside"}) {
        auto source = std::dynamic_pointer_cast<IStoryLine>(objectOf(*book_, "storyline", story));
        auto read = std::dynamic_pointer_cast<IStoryLine>(objectOf(*copy, "storyline", story));
        ASSERT_TRUE(source && read) << story;
        EXPECT_EQ(shape(*copy, *read->getStructure()), shape(*book_, *source->getStructure()))
            << story;
    }
    for (char const* name : {"c1", "c2", "c3"}) {
        auto source = std::dynamic_pointer_cast<IDocSection>(objectOf(*book_, "section", name));
        auto read = std::dynamic_pointer_cast<IDocSection>(objectOf(*copy, "section", name));
        ASSERT_TRUE(source && read) << name;
        ASSERT_EQ(read->getPageTemplates().size(), source->getPageTemplates().size()) << name;
        for (std::size_t i = 0; i < source->getPageTemplates().size(); ++i) {
            EXPECT_EQ(shape(*copy, *read->getPageTemplates()[i]->getStructure()),
                      shape(*book_, *source->getPageTemplates()[i]->getStructure()))
                << name;
        }
    }

    // The roots.
    EXPECT_EQ(readingOrders(*copy), readingOrders(*book_));
    EXPECT_EQ(metadataTitle(*copy), "Whole Book");
    std::shared_ptr<ICategorisedMetadata> categorised;
    EXPECT_EQ(copy->getCategorisedMetadata("pruvet_title_metadata", categorised), 0);
    BookExportSource sourceView(*book_), copyView(*copy);
    auto rootText = [](IDigitalBook& book, IExportSource& view,
                       int (IExportSource::*get)(std::shared_ptr<IVZTObject>&)) {
        std::shared_ptr<IVZTObject> object;
        if ((view.*get)(object) != 0 || !object) return std::string("none");
        int result = -1;
        std::string out = exporttest::objectText(book, *object, false, result);
        return result == 0 ? out : "failed " + std::to_string(result);
    };
    for (auto get : {&IExportSource::getContentFeatures, &IExportSource::getDocumentData,
                     &IExportSource::getMetadata}) {
        EXPECT_EQ(rootText(*copy, copyView, get), rootText(*book_, sourceView, get));
    }
    // The navigation holds the same entries, written inline as the exporter writes it.
    for (auto get : {&IExportSource::getBookNavigation, &IExportSource::getSectionNavigation}) {
        std::vector<std::string> labels[2];
        IExportSource* views[2] = {&sourceView, &copyView};
        IDigitalBook* books[2] = {book_.get(), copy.get()};
        for (int i = 0; i < 2; ++i) {
            std::shared_ptr<IVZTObject> object;
            ASSERT_EQ((views[i]->*get)(object), 0);
            ASSERT_NE(object, nullptr);
            int result = -1;
            std::string const written = exporttest::objectText(*books[i], *object, true, result);
            EXPECT_EQ(result, 0);
            for (std::size_t at = written.find("label:"); at != std::string::npos;
                 at = written.find("label:", at + 1)) {
                labels[i].push_back(written.substr(at, written.find('}', at) - at));
            }
            std::sort(labels[i].begin(), labels[i].end());
        }
        EXPECT_FALSE(labels[0].empty());
        EXPECT_EQ(labels[1], labels[0]);
    }

    // The bytes behind resources and fonts come back through the copy's own storage.
    for (auto const& [name, location] :
         std::vector<std::pair<char const*, char const*>>{{"cover", "images/cover.jpg"},
                                                          {"pic", "images/pic.png"},
                                                          {"icon1", "icons/pic.png"}}) {
        auto resource =
            std::dynamic_pointer_cast<IResource>(objectOf(*copy, "external_resource", name));
        ASSERT_NE(resource, nullptr) << name;
        std::shared_ptr<qzio::__ISimpleIStream> bytes;
        ASSERT_EQ(resource->getResourceStream(bytes), 0) << name;
        EXPECT_EQ(exporttest::readAll(bytes), exporttest::wholeBookFiles().at(location)) << name;
    }
    auto fonts = fontRecords(*copy);
    ASSERT_EQ(fonts.size(), 1u);
    auto sourceFonts = fontRecords(*book_);
    ASSERT_EQ(sourceFonts.size(), 1u);
    EXPECT_STREQ(fonts[0].family.cstring(), sourceFonts[0].family.cstring());
    EXPECT_EQ(fonts[0].style, sourceFonts[0].style);
    EXPECT_EQ(fonts[0].weight, sourceFonts[0].weight);
    std::shared_ptr<IBookStorage> storage;
    ASSERT_EQ(copy->getBookStorage(storage), 0);
    std::shared_ptr<qzio::__ISimpleIStream> fontBytes;
    ASSERT_EQ(storage->getResourceStream(fontBytes, fonts[0].location), 0);
    EXPECT_EQ(exporttest::readAll(fontBytes), exporttest::wholeBookFiles().at("fonts/serif.ttf"));

    // Both books written into a store the same way give the same fragments.
    TempDir againDir;
    auto again = std::make_shared<InMemoryDBStorage>(boost::filesystem::path(againDir.path()));
    ASSERT_EQ(copy->exportToDatabase(again, true, false), 0);
    for (auto const& [id, fragment] : db_->fragments) {
        if (fragment.kind == kPathPayload || exporttest::isBinaryIon(fragment)) continue;
        auto const type = fragment.values("element_type");
        // The store's own count, fonts named anew by each export, the document data
        // whose count those names move, entries of a map, and positions (below).
        if (id == "max_id" || id == "document_data" || id == "book_navigation" ||
            id == "section_navigation" ||
            (!type.empty() &&
             (type[0] == "font" || type[0] == "auxiliary_data" || type[0] == "anchor"))) {
            continue;
        }
        ASSERT_EQ(again->fragments.count(id), 1u) << id;
        std::string expected = fragment.text();
        // A database book reads switch maps only once it has position info of its own.
        std::shared_ptr<IBookPositionInfo> positions;
        if (copy->getBookPositionInfo(positions) != 0 || !positions) {
            expected = withoutSwitchMaps(expected);
        }
        EXPECT_EQ(again->fragments.at(id).text(), expected) << id;
    }
}

// Switch maps are written once every structure has its name in the store, also those of
// page templates of sections written after the switch's own.
TEST_P(WholeBookExport, SwitchMapsNameTheStoredStructures) {
    ASSERT_EQ(exportBook(), 0);
    ASSERT_EQ(db_->fragments.count("c1"), 1u);
    std::vector<std::string> const names = switchTargets(db_->fragments.at("c1").text());
    ASSERT_EQ(names.size(), 4u);
    auto storedIn = [&](std::string const& fragment, std::string const& name) {
        return db_->fragments.count(fragment) == 1 &&
               db_->fragments.at(fragment).text().find("vzt_id:vzt_id::\"" + name + "\"") !=
                   std::string::npos;
    };
    EXPECT_TRUE(storedIn("c1", names[2])) << names[2];
    EXPECT_TRUE(storedIn("c3", names[3])) << names[3];
    for (std::string const& name : names) {
        bool found = false;
        for (auto const& entry : db_->fragments) found = found || storedIn(entry.first, name);
        EXPECT_TRUE(found) << name;
    }
}

TEST_P(WholeBookExport, StoredFragmentsOpenAsTheSameBook) {
    // The objects held while the export runs are the ones it prepares (new structure ids,
    // resource locations in the store): as exported, they are what the store holds.
    std::vector<std::shared_ptr<IVZTObject>> exported;
    for (Expected const& e : kObjects) exported.push_back(objectOf(*book_, e.type, e.id));
    ASSERT_EQ(exportBook(), 0);
    std::shared_ptr<IDigitalBook> copy;
    ASSERT_EQ(exporttest::reopenStoredBook(*db_, reopenedDir_, copy), 0);
    expectSameBook(exported, copy);
}

TEST_P(WholeBookExport, BinaryOutputStoresTheSameObjects) {
    ASSERT_EQ(exportBook(true, true), 0);
    EXPECT_EQ(db_->commits, 1);
    std::map<std::string, std::vector<std::string>> binary;
    for (auto const& [id, fragment] : db_->fragments) {
        if (fragment.kind == kPathPayload) continue;
        EXPECT_TRUE(exporttest::isBinaryIon(fragment)) << id;
        binary[id] = fragment.values("element_type");
    }

    TempDir otherBook, otherStore;
    std::shared_ptr<IDigitalBook> book;
    ASSERT_EQ(exporttest::openWholeBook(otherBook, book), 0);
    auto textStore =
        std::make_shared<InMemoryDBStorage>(boost::filesystem::path(otherStore.path()));
    ASSERT_EQ(book->exportToDatabase(textStore, true, false), 0);
    std::map<std::string, std::vector<std::string>> text;
    for (auto const& [id, fragment] : textStore->fragments) {
        if (fragment.kind != kPathPayload) text[id] = fragment.values("element_type");
    }
    EXPECT_EQ(binary, text);
}

// A position names its structure in the store: the book made from the store reads that
// name back and, exported in its turn, writes the same positions.
TEST_P(WholeBookExport, PositionsKeepTheirTargetsThroughACopy) {
    ASSERT_EQ(exportBook(), 0);
    std::shared_ptr<IDigitalBook> copy;
    ASSERT_EQ(exporttest::reopenStoredBook(*db_, reopenedDir_, copy), 0);
    TempDir againDir;
    auto again = std::make_shared<InMemoryDBStorage>(boost::filesystem::path(againDir.path()));
    ASSERT_EQ(copy->exportToDatabase(again, true, false), 0);
    for (char const* id : {"a_end", "section_navigation"}) {
        ASSERT_EQ(again->fragments.count(id), 1u) << id;
        EXPECT_EQ(again->fragments.at(id).text(), db_->fragments.at(id).text()) << id;
    }
}

// Whatever object of the whole book the export stops at, the store and its resource
// folder are left as they were.
TEST_P(WholeBookExport, AFailureAnywhereLeavesTheStoreAsItWas) {
    BookExportSource counting(*book_);
    FailingWriterExporter all(counting, 0);
    ASSERT_EQ(all.exportBook(db_), 0);
    int const writers = all.made();
    std::size_t const puts = db_->putOrder.size();
    ASSERT_GT(writers, 10);

    struct Failure {
        char const* what;
        int count;
    };
    for (Failure const& f :
         {Failure{"writer", writers}, Failure{"store", static_cast<int>(puts)}}) {
        for (int at = f.what == std::string("writer") ? 1 : 0; at < f.count; ++at) {
            TempDir bookDir, storeDir;
            std::shared_ptr<IDigitalBook> book;
            ASSERT_EQ(exporttest::openWholeBook(bookDir, book), 0);
            auto db = std::make_shared<InMemoryDBStorage>(boost::filesystem::path(storeDir.path()));
            db->fragments["kept"].bytes = {1};
            int rc = 0;
            if (f.what == std::string("writer")) {
                BookExportSource source(*book);
                FailingWriterExporter exporter(source, at);
                rc = exporter.exportBook(db);
            } else {
                db->failPutAfter = static_cast<std::size_t>(at);
                rc = book->exportToDatabase(db, true, false);
            }
            EXPECT_NE(rc, 0) << f.what << " " << at;
            EXPECT_EQ(db->commits, 0) << f.what << " " << at;
            EXPECT_FALSE(db->inTransaction) << f.what << " " << at;
            EXPECT_EQ(db->fragments.size(), 1u) << f.what << " " << at;
            EXPECT_TRUE(db->capabilities.empty()) << f.what << " " << at;
            EXPECT_TRUE(resourceFolder(storeDir).empty()) << f.what << " " << at;
        }
    }
}

// The exported SQLite store opens again as a book file: its symbol table loads and every
// fragment comes back with the bytes the export stored.
TEST_P(WholeBookExport, TheStoreOpensAsADatabaseBookFile) {
    if (!GetParam()) GTEST_SKIP() << "only a database file opens by path";
    ASSERT_EQ(exportBook(true, true), 0);
    db_->backing.reset();
    std::shared_ptr<IBookStorage> storage;
    std::string file = (boost::filesystem::path(storeDir_.path()) / "book.vzb").string();
    ASSERT_EQ(openBookStorage(storage, file.c_str()), 0);
    EXPECT_EQ(storage->getStorageType(), kDatabaseStorage);
    EXPECT_FALSE(storage->isWritable());
    for (auto const& [id, fragment] : db_->fragments) {
        std::shared_ptr<IObjectStream> object;
        ASSERT_EQ(storage->getObjectStreamByName(object, id.c_str()), 0) << id;
        std::shared_ptr<qzio::__ISimpleIStream> stream;
        ASSERT_EQ(object->getStream(stream), 0);
        std::string expected = fragment.text();
        if (fragment.kind == kPathPayload) {
            // A media fragment reads as its file in the store's folder.
            std::ifstream in((boost::filesystem::path(storeDir_.path()) / fragment.text()).string(),
                             std::ios::binary);
            expected.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            EXPECT_FALSE(expected.empty()) << id;
        }
        EXPECT_EQ(exporttest::readAll(stream), expected) << id;
    }
    // The stored local table is the one the storage reads with.
    auto local = storage->getSymbolManager()->getLocalSymbolTable();
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->getSymbolString(qzSymbol("section")), "section");
}

// The ids a search found, sorted.
std::vector<std::string> foundIds(IDigitalBook& book,
                                  std::shared_ptr<ISearchCriteria> const& criteria, int& result) {
    std::shared_ptr<ISearchManager> manager;
    std::vector<std::string> out;
    result = book.getSearchManager(manager);
    if (result != 0 || !manager) return out;
    std::shared_ptr<ISearchResult> found;
    result = manager->search(criteria, found);
    while (found && found->hasNext()) {
        std::shared_ptr<ICoreObjectID> id;
        found->next(id);
        std::string text;
        if (id) id->toString(text);
        out.push_back(text);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The exported SQLite store opens through the factory as a database book, by its folder
// and over its database, and that book holds what the source held.
TEST_P(WholeBookExport, TheStoreReopensThroughTheFactoryAsTheSameBook) {
    if (!GetParam()) GTEST_SKIP() << "only a SQLite store is a database book";
    std::vector<std::shared_ptr<IVZTObject>> exported;
    for (Expected const& e : kObjects) exported.push_back(objectOf(*book_, e.type, e.id));
    ASSERT_EQ(exportBook(), 0);
    db_->backing.reset();

    std::shared_ptr<IDigitalBook> copy;
    ASSERT_EQ(BookFactory::getBook(storeDir_.path().c_str(), copy), 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getName(), boost::filesystem::path(storeDir_.path()).filename().string());
    EXPECT_STREQ(copy->getBookDirectory(), "");
    EXPECT_STREQ(copy->getBookFileName(), "");
    EXPECT_TRUE(copy->isLocalDatabaseBook());
    std::shared_ptr<IDBStorage> database;
    ASSERT_EQ(copy->getDatabaseStorage(database), 0);
    ASSERT_NE(database, nullptr);
    EXPECT_EQ(database->getStorageType(), kLocalDBStorage);
    std::shared_ptr<IBookStorage> storage;
    ASSERT_EQ(copy->getBookStorage(storage), 0);
    EXPECT_EQ(storage->getStorageType(), kDatabaseStorage);
    expectSameBook(exported, copy);

    // The book file itself opens the same way, read-only, without a name.
    std::shared_ptr<IDigitalBook> byFile;
    std::string const file = (boost::filesystem::path(storeDir_.path()) / "book.vzb").string();
    ASSERT_EQ(BookFactory::getBook(file.c_str(), byFile), 0);
    EXPECT_TRUE(byFile->isLocalDatabaseBook());
    EXPECT_EQ(byFile->getName(), "");
    ASSERT_EQ(byFile->getBookStorage(storage), 0);
    EXPECT_FALSE(storage->isWritable());
    expectSameBook(exported, byFile);
}

TEST_P(WholeBookExport, TheReopenedBookIsSearchedThroughItsSearchManager) {
    if (!GetParam()) GTEST_SKIP() << "only a SQLite store is a database book";
    ASSERT_EQ(exportBook(), 0);
    db_->backing.reset();
    std::shared_ptr<IDigitalBook> copy;
    ASSERT_EQ(BookFactory::getBook(storeDir_.path().c_str(), copy), 0);
    std::shared_ptr<ISearchManager> manager;
    ASSERT_EQ(copy->getSearchManager(manager), 0);
    std::shared_ptr<ISearchCriteria> criteria;
    int rc = -1;

    // By type, through the store's type index.
    ASSERT_EQ(manager->getNewSearchCriteria(criteria), 0);
    criteria->appendANDConstraint(std::make_shared<CoreObjectType>("section"));
    EXPECT_EQ(foundIds(*copy, criteria, rc), (std::vector<std::string>{"c1", "c2", "c3"}));
    EXPECT_EQ(rc, 0);

    // By a property's text, each stored object loaded and tested.
    auto* strings = copy->getStringTable();
    manager->getNewSearchCriteria(criteria);
    criteria->appendANDConstraint(std::make_shared<CoreObjectType>("external_resource"));
    criteria->appendANDConstraint(static_cast<ElementTypeExt>(symbol(*copy, "format")),
                                  PropertyValue::fromString(strings, "pn", 2), int{kMatchPrefix});
    EXPECT_EQ(foundIds(*copy, criteria, rc), (std::vector<std::string>{"icon1", "pic"}));
    EXPECT_EQ(rc, 0);

    // An object held in the book's cache is found once, as it is now.
    auto section = std::dynamic_pointer_cast<VZTObject>(objectOf(*copy, "section", "c1"));
    ASSERT_NE(section, nullptr);
    ASSERT_EQ(section->addToObjectCache(), 0);
    manager->getNewSearchCriteria(criteria);
    auto all = foundIds(*copy, criteria, rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(std::count(all.begin(), all.end(), "c1"), 1);
    EXPECT_EQ(std::count(all.begin(), all.end(), "pic"), 1);

    // A book file that is no database book has no database to search.
    std::shared_ptr<IDBStorage> database;
    EXPECT_EQ(book_->getDatabaseStorage(database), 19);
    EXPECT_FALSE(book_->isLocalDatabaseBook());
    std::shared_ptr<ISearchManager> fileManager;
    ASSERT_EQ(book_->getSearchManager(fileManager), 0);
    std::shared_ptr<ISearchResult> none;
    fileManager->getNewSearchCriteria(criteria);
    EXPECT_EQ(fileManager->search(criteria, none), 19);
}

INSTANTIATE_TEST_SUITE_P(Stores, WholeBookExport, ::testing::Values(false, true),
                         [](auto const& info) { return info.param ? "SQLite" : "Memory"; });

}  // namespace
