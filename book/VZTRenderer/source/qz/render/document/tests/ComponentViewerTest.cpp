// Cutting a component's structure out of its section for a viewer: a list item keeps its
// list and number, a table row its table's header and footer, and the page's spacing is
// stripped; and when a screen counts as small.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "model/Structure.h"
#include "qz/render/document/ComponentViewer.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {
namespace {

using StructurePtr = std::shared_ptr<qzsdk::IStructure>;

// Builds small structure trees by hand and checks what ComponentRender cuts out of them for one
// element id. The tests make nodes with makeStructure, link them with appendChild, ask
// findComponentPath for a descendant, and compare the ids in the cut with those in the source
// tree. The source must come through unchanged, since it stands for the book's own content. The
// last test covers the two helpers that edit what they are given in place.
StructurePtr makeStructure(qzsdk::ElementID id, qzsdk::SymbolID type) {
    auto s = std::make_shared<qzsdk::Structure>(nullptr, 0);
    s->getRawPropertyList()->setProperty(qzsdk::qzSymbol("id"),
                                         qzsdk::PropertyValue::fromInt(static_cast<int>(id),
                                                                       qzsdk::PropertyValue::px));
    s->getRawPropertyList()->setProperty(qzsdk::qzSymbol("type"),
                                         qzsdk::PropertyValue::fromSymbol(type));
    // The type is stored twice, as a raw property and on the structure itself, so that readers of
    // either one see it.
    s->setType(type);
    return s;
}

// Lists direct children only, in order, so a comparison checks both which nodes survived and their
// sequence.
std::vector<qzsdk::ElementID> childIds(const StructurePtr& s) {
    std::vector<qzsdk::ElementID> ids;
    for (const auto& c : s->getChildList()) ids.push_back(c->getElementID());
    return ids;
}

TEST(ComponentViewerTest, AListItemKeepsItsListAndNumber) {
    auto list = makeStructure(10, qzsdk::qzSymbol("list"));
    for (qzsdk::ElementID id : {11u, 12u, 13u, 14u}) list->appendChild(makeStructure(id, qzsdk::qzSymbol("listitem")));
    const StructurePtr cut = ComponentRender::findComponentPath(list, 13);
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->getElementID(), 10u);
    EXPECT_EQ(childIds(cut), std::vector<qzsdk::ElementID>{13});
    // The cut list holds a single item, which would count as number 1. The offset carries its
    // place in the full list: 13 comes third among 11, 12, 13 and 14, hence 3.
    const qzsdk::PropertyValue start =
        cut->getRawPropertyList()->getProperty(qzsdk::qzSymbol("list_start_offset"));
    EXPECT_EQ(start.asInt(), 3) << "the third item keeps its number";
    EXPECT_EQ(list->getChildList().size(), 4u) << "the book's list is untouched";
    // An id that isn't in the tree gives null.
    EXPECT_EQ(ComponentRender::findComponentPath(list, 99), nullptr);
    // Asking for the root itself returns the same object, not a copy, so edits to such a result
    // would reach the source.
    EXPECT_EQ(ComponentRender::findComponentPath(list, 10), list);
}

TEST(ComponentViewerTest, ATableRowKeepsTheTablesHeaderAndFooter) {
    auto table = makeStructure(20, qzsdk::qzSymbol("table"));
    auto head = makeStructure(21, qzsdk::qzSymbol("header"));
    auto body = makeStructure(22, qzsdk::qzSymbol("body"));
    auto foot = makeStructure(23, qzsdk::qzSymbol("footer"));
    for (qzsdk::ElementID id : {30u, 31u, 32u}) body->appendChild(makeStructure(id, qzsdk::qzSymbol("table_row")));
    table->appendChild(head);
    table->appendChild(body);
    table->appendChild(foot);
    const StructurePtr cut = ComponentRender::findComponentPath(table, 31);
    ASSERT_NE(cut, nullptr);
    ASSERT_EQ(childIds(cut), (std::vector<qzsdk::ElementID>{21, 22, 23}));
    // Child 1 is the body, between header 21 and footer 23. It is narrowed to the row asked for,
    // while its siblings stay whole.
    EXPECT_EQ(childIds(cut->getChildList()[1]), std::vector<qzsdk::ElementID>{31});
    // The body in the source still has its three rows, so the narrowed one must be a separate
    // copy.
    EXPECT_EQ(body->getChildList().size(), 3u);
}

TEST(ComponentViewerTest, TheDirectionOfTheParentGoesWithTheComponent) {
    auto parent = makeStructure(40, qzsdk::qzSymbol("container"));
    parent->getRawPropertyList()->setProperty(qzsdk::qzSymbol("bidi_direction"),
                                              qzsdk::PropertyValue::fromSymbol(qzsdk::qzSymbol("rtl")));
    auto child = makeStructure(41, qzsdk::qzSymbol("text"));
    parent->appendChild(child);
    const StructurePtr cut = ComponentRender::findComponentPath(parent, 41);
    ASSERT_NE(cut, nullptr);
    EXPECT_NE(cut, child) << "a copy takes the direction";
    EXPECT_EQ(cut->getRawPropertyList()->getProperty(qzsdk::qzSymbol("bidi_direction")).getPayload(),
              qzsdk::qzSymbol("rtl"));
    // The direction is written to the copy; the child in the source tree doesn't gain it.
    EXPECT_FALSE(child->getRawPropertyList()->hasProperty(qzsdk::qzSymbol("bidi_direction"), false));
}

TEST(ComponentViewerTest, ThePagesSpacingIsStripped) {
    struct Case {
        const char* name;
        qzsdk::SymbolID property;
        float value;
        bool kept;
    };
    // For padding and indent the sign decides: -4 is dropped and 6 stays. Margins go whatever
    // their sign, and properties that aren't spacing are left alone.
    const Case cases[] = {
        {"negative padding", qzsdk::qzSymbol("padding_left"), -4.0f, false},
        {"positive padding", qzsdk::qzSymbol("padding_left"), 6.0f, true},
        {"negative top padding", qzsdk::qzSymbol("padding_top"), -1.0f, false},
        {"negative indent", qzsdk::qzSymbol("text_indent"), -20.0f, false},
        {"positive indent", qzsdk::qzSymbol("text_indent"), 20.0f, true},
        {"any margin", qzsdk::qzSymbol("margin_left"), 5.0f, false},
        {"negative margin", qzsdk::qzSymbol("margin_top"), -5.0f, false},
        {"the margin shorthand", qzsdk::qzSymbol("margin"), 1.0f, false},
        {"other style", qzsdk::qzSymbol("font_size"), 12.0f, true},
    };
    for (const Case& c : cases) {
        // A new list for each case keeps one property from hiding what happens to another.
        qzsdk::__PropertyList list(nullptr);
        list.setProperty(c.property, qzsdk::PropertyValue::fromFloat(c.value, qzsdk::PropertyValue::px));
        ComponentRender::stripPageSpacing(list);
        EXPECT_EQ(list.hasProperty(c.property, false), c.kept) << c.name;
    }
    // Horizontal writing reaches every descendant.
    auto root = makeStructure(50, qzsdk::qzSymbol("container"));
    auto inner = makeStructure(51, qzsdk::qzSymbol("container"));
    root->appendChild(inner);
    ComponentRender::setHorizontalWritingMode(root);
    // The inner node is read through the pointer made before the call, so the mode is set on the
    // tree itself and not on a copy.
    EXPECT_EQ(inner->getRawPropertyList()->getProperty(qzsdk::qzSymbol("writing_mode")).getPayload(),
              qzsdk::qzSymbol("horizontal_tb"));
}

}  // namespace
}  // namespace qz
