// What the structures inside a story line or ruby content name is exported with them,
// though those structures have no name the book can find them by.
#include <gtest/gtest.h>

#include "ExportFixtures.h"
#include "InMemoryDBStorage.h"
#include "export/BookExporter.h"

namespace {

using namespace qzsdk;
using exporttest::ExportObject;
using exporttest::FakeSource;
using exporttest::InMemoryDBStorage;
using exporttest::TableBook;

TEST(WholeBookExportReach, WhatInnerStructuresNameIsStored) {
    TableBook book;
    FakeSource source(book);
    source.metadata =
        std::make_shared<ExportObject>(&book, qzSymbol("metadata"), qzSymbol("metadata"));
    source.documentData =
        std::make_shared<ExportObject>(&book, qzSymbol("document_data"), qzSymbol("document_data"));
    source.readingOrders = {{book.symbol("sec1")}};
    source.add("sec1", qzSymbol("section"))->dependOn(book.symbol("st1"), qzSymbol("storyline"));

    // A story line and a ruby content, each of a top structure with an unnamed child that
    // names a style; the story line's grandchild names the ruby content and an anchor.
    struct Owner {
        char const* name;
        SymbolID type;
        bool inlineStructures;
    };
    std::shared_ptr<ExportObject> deepest;
    for (Owner const& o : {Owner{"st1", qzSymbol("storyline"), false},
                           Owner{"ru1", qzSymbol("ruby_content"), false}}) {
        auto owner = source.add(o.name, o.type);
        auto root = std::make_shared<ExportObject>(&book, 0, qzSymbol("structure"));
        auto child = std::make_shared<ExportObject>(&book, 0, qzSymbol("structure"));
        child->setVZTId(nullptr);
        child->dependOn(book.symbol((std::string("style-of-") + o.name).c_str()),
                        qzSymbol("style"));
        source.add((std::string("style-of-") + o.name).c_str(), qzSymbol("style"));
        source.ownStructure[owner.get()] = root;
        source.children[root.get()] = {child};
        if (o.type == qzSymbol("storyline")) {
            deepest = std::make_shared<ExportObject>(&book, 0, qzSymbol("structure"));
            deepest->setVZTId(nullptr);
            deepest->dependOn(book.symbol("ru1"), qzSymbol("ruby_content"));
            deepest->dependOn(book.symbol("a1"), qzSymbol("anchor"));
            source.children[child.get()] = {deepest};
        }
    }
    source.add("a1", qzSymbol("anchor"));

    auto db = std::make_shared<InMemoryDBStorage>();
    ASSERT_EQ(exportToDatabase(source, db, false, false), 0);
    for (char const* name : {"st1", "ru1", "style-of-st1", "style-of-ru1", "a1"}) {
        EXPECT_EQ(db->fragments.count(name), 1u) << name;
    }
}

}  // namespace
