// Content objects written by their serialize and read back by their fragment readers:
// structures, story lines, style events, ruby content, anchors and auxiliary data.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TextBook.h"
#include "fragments/StructureCreator.h"
#include "model/Structure.h"
#include "model/VZTObjectInfo.h"
#include "qzsdk/ISymbolTable.h"
#include "qzsdk/PropertyList.h"

namespace {

using namespace qzsdk;
using ::testing::HasSubstr;
using ::testing::StartsWith;

std::string const kBook =
    "structure::{vzt_id: t1, content: \"seven\"}\n"
    "structure::{vzt_id: t2, type: text, content_list: [\"a \", e1, \" b\"]}\n"
    "structure::{vzt_id: t3, content_list: [e1, e2]}\n"
    "structure::{vzt_id: e1, content: \"E\"}\n"
    "structure::{vzt_id: e2, type: image, resource_name: r1}\n"
    "structure::{vzt_id: rich, type: text, style: st1, word_boundary_list: [0, 2, 1, 3],"
    " 'qz.first_line_style': {style_name: st2}, content_list: [\"ab\", {vzt_id: in1, type: image,"
    " render: inline, style: st3}, \"cd\\ref\"], style_events: [{offset: 0, length: 2, style: em},"
    " {offset: 2, length: 1, link_to: a1}, {offset: 3, length: {{AQID}}}]}\n";

class ContentWriteTest : public modeltest::LoadedTextBookTest {
  protected:
    ContentWriteTest() : LoadedTextBookTest(kBook) {}

    std::shared_ptr<IStructure> structure(char const* name) {
        std::shared_ptr<IStructure> out;
        EXPECT_EQ(content_->getStructure(out, id(name)), 0) << name;
        return out;
    }
    std::shared_ptr<IStructure> readStructure(std::shared_ptr<qzio::__ISimpleIStream> stream) {
        std::shared_ptr<IStructure> out;
        if (!stream) return out;
        EXPECT_EQ(
            StructureCreator(book_.get())
                .createStructure(stream, out, VZTObjectInfo(0, qzSymbol("structure")), nullptr),
            0)
            << text_;
        return out;
    }
};

SymbolID idOf(IVZTObject& object) {
    std::shared_ptr<IVZTId> id;
    SymbolID symbol = 0;
    if (object.getVZTId(id) == 0 && id) id->getSymbol(symbol);
    return symbol;
}

std::string bytesOf(qzds::SharedUnicodeBuf const& text) {
    auto const* data = reinterpret_cast<char const*>(text.getRawData());
    return data ? std::string(data, text.byteLength()) : std::string();
}

std::string bytesOf(ElementOffset const& offset) {
    auto const* data = reinterpret_cast<char const*>(offset.storage().data());
    return data ? std::string(data, offset.storage().size()) : std::string();
}

bool sameProperties(__PropertyList const* a, __PropertyList const* b);

// Values compare by content: lists element by element, property lists property by property.
bool sameValue(PropertyValue const& a, PropertyValue const& b) {
    if (a.getKind() != b.getKind()) return a == b;
    if (a.getKind() == PropertyValue::kPropertyList) {
        return sameProperties(a.asPropertyList().get(), b.asPropertyList().get());
    }
    std::vector<PropertyValue> const *x = nullptr, *y = nullptr;
    if (a.asList(&x) && b.asList(&y) && x && y) {
        if (x->size() != y->size()) return false;
        for (size_t i = 0; i < x->size(); ++i) {
            if (!sameValue((*x)[i], (*y)[i])) return false;
        }
        return true;
    }
    return a == b;
}

bool sameProperties(__PropertyList const* a, __PropertyList const* b) {
    if (!a || !b) return a == b;
    std::vector<std::pair<PropertyName, PropertyValue>> mine, theirs;
    a->getLocalProperties(mine);
    b->getLocalProperties(theirs);
    if (mine.size() != theirs.size()) return false;
    for (auto const& [name, value] : mine) {
        if (!b->hasProperty(name, false) || !sameValue(value, b->getProperty(name))) {
            ADD_FAILURE() << "property " << name << " differs";
            return false;
        }
    }
    return true;
}

// Two structures hold the same properties, events, content and children, at every depth.
void expectSameStructure(IStructure& expected, IStructure& actual, std::string const& where) {
    SCOPED_TRACE(where);
    EXPECT_EQ(idOf(actual), idOf(expected));
    EXPECT_TRUE(sameProperties(expected.getRawPropertyList(), actual.getRawPropertyList()));
    EXPECT_EQ(actual.getType(), expected.getType());

    auto const& events = *expected.getEvents();
    auto const& readEvents = *actual.getEvents();
    ASSERT_EQ(readEvents.size(), events.size());
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(readEvents[i].getOffset().kind(), events[i].getOffset().kind()) << i;
        EXPECT_EQ(readEvents[i].getLength().kind(), events[i].getLength().kind()) << i;
        EXPECT_EQ(bytesOf(readEvents[i].getOffset()), bytesOf(events[i].getOffset())) << i;
        EXPECT_EQ(bytesOf(readEvents[i].getLength()), bytesOf(events[i].getLength())) << i;
        ASSERT_TRUE(readEvents[i].getProperties() && events[i].getProperties()) << i;
        EXPECT_TRUE(
            sameProperties(events[i].getProperties().get(), readEvents[i].getProperties().get()))
            << i;
    }

    auto const& elements = expected.getContentElements();
    auto const& readElements = actual.getContentElements();
    ASSERT_EQ(readElements.size(), elements.size());
    for (size_t i = 0; i < elements.size(); ++i) {
        ASSERT_EQ(readElements[i]->myType(), elements[i]->myType()) << i;
        if (elements[i]->myType() == ParagraphElement::kText) {
            EXPECT_EQ(bytesOf(static_cast<TextElement&>(*readElements[i]).getText()),
                      bytesOf(static_cast<TextElement&>(*elements[i]).getText()))
                << i;
        } else if (elements[i]->myType() == ParagraphElement::kEmbedded) {
            auto const& a = static_cast<EmbeddedElement&>(*elements[i]).getStructure();
            auto const& b = static_cast<EmbeddedElement&>(*readElements[i]).getStructure();
            ASSERT_TRUE(a && b) << i;
            EXPECT_EQ(idOf(*b), idOf(*a)) << i;
        }
    }

    auto const& children = expected.getChildList();
    auto const& readChildren = actual.getChildList();
    ASSERT_EQ(readChildren.size(), children.size());
    for (size_t i = 0; i < children.size(); ++i) {
        expectSameStructure(*children[i], *readChildren[i], where + "/" + std::to_string(i));
    }
}

TEST_F(ContentWriteTest, StructureContentLayouts) {
    struct Case {
        char const* name;
        bool writeInline;
        std::string text;
    } const cases[] = {
        {"t1", false, "structure::{vzt_id:t1,content:\"seven\"}"},
        {"t2", false, "structure::{vzt_id:t2,type:text,content_list:[\"a \",e1,\" b\"]}"},
        {"t2", true,
         "structure::{vzt_id:t2,type:text,content_list:[\"a \","
         "structure::{vzt_id:e1,content:\"E\"},\" b\"]}"},
        {"t3", false, "structure::{vzt_id:t3,content_list:[e1,e2]}"},
        {"t3", true,
         "structure::{vzt_id:t3,content_list:[structure::{vzt_id:e1,content:\"E\"},"
         "structure::{vzt_id:e2,type:image,resource_name:r1}]}"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.writeInline ? " inline" : ""));
        auto original = structure(c.name);
        ASSERT_TRUE(original);
        auto read = readStructure(written(*original, c.writeInline));
        EXPECT_EQ(text_, c.text);
        ASSERT_TRUE(read);
        expectSameStructure(*original, *read, c.name);
    }
}

TEST_F(ContentWriteTest, StructureWithEventsNestedPropertiesAndEmbeddedStructure) {
    auto original = structure("rich");
    ASSERT_TRUE(original);
    ASSERT_EQ(original->getEvents()->size(), 3u);
    ASSERT_EQ(original->getContentElements().size(), 3u);
    // The embedded structure lives only inside this one, so it is written inline.
    auto read = readStructure(written(*original, true));
    ASSERT_TRUE(read);
    expectSameStructure(*original, *read, "rich");
}

}  // namespace
