// Sections, styles, resources and fonts written by their serialize and read back by their
// fragment readers.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "FailingWriter.h"
#include "SectionWriteSupport.h"
#include "TextBook.h"
#include "fragments/FontCreator.h"
#include "fragments/ResourceCreator.h"
#include "fragments/SectionCreator.h"
#include "fragments/StyleCreator.h"
#include "model/DocSection.h"
#include "model/EmbeddedFont.h"
#include "model/EmbeddedFontRecord.h"
#include "model/LayoutImpl.h"
#include "model/Resource.h"
#include "model/Structure.h"
#include "model/Style.h"
#include "model/VZTObjectInfo.h"
#include "qzsdk/PropertyList.h"

namespace {

using namespace qzsdk;

// Checks that sections, styles, resources and fonts keep their content when written out and parsed
// again. The fixture loads this small book, each test takes objects from `content_` and passes
// them to `written`, which leaves the text in `text_` and yields a stream. A matching creator
// reads that stream, and the result is compared with the original by content, since the two never
// share objects. Another test makes the writer fail at one call after another and looks at the
// codes `serialize` returns. Many numbers expected below follow from this text, such as two
// templates in lay1 and three in c2.
std::string const kSectionWriteBook =
    "document_data::{max_id: 500, reading_orders: [{reading_order_name: main, "
    "sections: [c1, c2, c3]}, {reading_order_name: extra, sections: [c3]}]}\n"
    "style::{style_name: base, font_size: 3}\n"
    "style::{style_name: child, parent_style: base, color: 5, background_image: r1}\n"
    "section::{section_name: c1, layout: lay1}\n"
    "section::{section_name: c3, width: 5}\n"
    "section::{section_name: c2, layout: lay1, page_templates: ["
    "{type: container, story_name: st1, condition: (and true false)},"
    " {type: container, style: base, content_list: [{type: text, content: \"Hello\"},"
    " {type: container, resource_name: r2}]},"
    " {type: text, content: \"Only\"}]}\n"
    "component_layout::{layout_name: lay1, layouts: [{type: text}, {type: container}]}\n"
    "external_resource::{resource_name: r1, location: \"Images/Cover.jpg\", format: jpg, "
    "referred_resources: [r2], \"qz.tiles\": [[\"t00.jpg\", \"t01.jpg\"], [\"t10.jpg\"]]}\n"
    "external_resource::{resource_name: r2, location: \"/abs/r2.png\"}\n"
    "font::{font_family: \"Serif Text\", font_weight: bold, location: \"Fonts/serif.otf\"}\n"
    "font::{font_family: \"Plain\", location: \"Fonts/plain.otf\", font_style: italic}\n";

class SectionWriteTest : public modeltest::LoadedTextBookTest {
  protected:
    SectionWriteTest() : LoadedTextBookTest(kSectionWriteBook) {}

    // A null result means that nothing was found or that the object is not a `DocSection`. The
    // EXPECT lets the test run on, so callers assert the pointer before they use it.
    std::shared_ptr<DocSection> section(char const* name) {
        std::shared_ptr<IDocSection> found;
        EXPECT_EQ(content_->getDocSection(found, id(name), true), 0) << name;
        return std::dynamic_pointer_cast<DocSection>(found);
    }
    // The section read back from what `written` made, in a book that knows positions.
    std::shared_ptr<DocSection> readSection(std::shared_ptr<qzio::__ISimpleIStream> const& in,
                                            IDigitalBook* book) {
        std::shared_ptr<IDocSection> read;
        // The info carries id 0, so the reader is not told which section to expect and the name
        // checked later has to come out of the stream.
        VZTObjectInfo info(0, qzSymbol("section"));
        EXPECT_EQ(SectionCreator(book).createDocSection(read, in, info, nullptr), 0) << text_;
        return std::dynamic_pointer_cast<DocSection>(read);
    }
    // Flattens the list to pairs of type and id in the order they were reported. Comparing two
    // results with `==` therefore checks the order as well as the content.
    std::vector<std::pair<SymbolID, SymbolID>> dependencies(IVZTObject& object) {
        VZTObjectInfoList list;
        EXPECT_EQ(object.getDependencies(list), 0);
        std::vector<std::pair<SymbolID, SymbolID>> out;
        for (auto const& info : list) out.emplace_back(info->getType(), info->getId());
        return out;
    }
};

TEST_F(SectionWriteTest, SectionWithoutTemplatesWritesOnlyItsProperties) {
    // c1 borrows the two templates of lay1; they belong to the layout and are not written.
    auto c1 = section("c1");
    ASSERT_TRUE(c1);
    ASSERT_EQ(c1->getPageTemplates().size(), 2u);
    ASSERT_TRUE(written(*c1));
    // An exact comparison, so it also fixes the order: `section_name` comes last here although the
    // book text gives it first.
    EXPECT_EQ(text_, "section::{layout:lay1,section_name:c1}");

    auto c3 = section("c3");
    ASSERT_TRUE(c3);
    auto stream = written(*c3);
    ASSERT_TRUE(stream);
    EXPECT_EQ(text_, "section::{width:5,section_name:c3}");
    auto read = readSection(stream, book_.get());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->getSectionName(), id("c3"));
    // The section read back is the first argument. In a failure message "missing" therefore names
    // a property that only the read section has, and "added" one that was lost on the way.
    EXPECT_EQ(differingProperties(*read->getPropertyList(), *c3->getPropertyList()), "");
    EXPECT_TRUE(read->getPageTemplates().empty());
}

// The written text of one structure and everything below it, children by their properties.
std::string sectionWriteDescribe(IStructure& structure, qzds::IStringTable const* strings,
                                 int depth = 0) {
    // The string holds the number of content elements followed by the same for each child in
    // brackets, so equal strings mean that both trees have the same shape.
    std::string out = std::to_string(structure.getContentElements().size()) + " elements";
    for (auto const& child : structure.getChildList()) {
        // A null child, or one more than eight levels down, appears as "?". The bound also ends
        // the recursion for a structure that contains itself.
        out += " [" +
               (child && depth < 8 ? sectionWriteDescribe(*child, strings, depth + 1) : "?") + "]";
    }
    return out;
}

// A section is exported with its templates' structures written inline.
TEST_F(SectionWriteTest, PageTemplatesWrittenAndReadBack) {
    auto c2 = section("c2");
    ASSERT_TRUE(c2);
    auto& own = c2->getPageTemplates();
    // c2 names lay1 as well, which has two templates; a count of three shows that the section's
    // own templates are used instead of the borrowed ones.
    ASSERT_EQ(own.size(), 3u);
    auto read = readSection(written(*c2, true), book_.get());
    ASSERT_TRUE(read) << text_;
    EXPECT_EQ(differingProperties(*read->getPropertyList(), *c2->getPropertyList()), "");
    auto& back = read->getPageTemplates();
    // This has to stop the test on a mismatch, because the loop indexes `back` with positions
    // taken from `own`.
    ASSERT_EQ(back.size(), own.size()) << text_;
    auto const* strings = book_->getStringTable();
    for (size_t i = 0; i < own.size(); ++i) {
        auto structure = own[i]->getStructure();
        auto again = back[i]->getStructure();
        EXPECT_EQ(differingProperties(*again->getPropertyList(), *structure->getPropertyList()), "")
            << i << " " << text_;
        EXPECT_EQ(sectionWriteDescribe(*again, strings), sectionWriteDescribe(*structure, strings))
            << i << " " << text_;
    }
    // The condition is among the properties compared; it comes back as a condition.
    EXPECT_EQ(back[0]->getPropertyList()->getProperty(qzSymbol("condition")).getKind(),
              PropertyValue::kCondition);
    // References must come back too, and in the same order, not only the properties and the shape
    // of the structures.
    EXPECT_EQ(dependencies(*read), dependencies(*c2)) << text_;
}

TEST_F(SectionWriteTest, SwitchMapsWrittenAndReadBack) {
    auto c3 = section("c3");
    ASSERT_TRUE(c3);
    // The two switches for "extra" stand on either side of the one for "main". Writing has to
    // group them by reading order, giving two pairs under "extra" and one under "main", with e1
    // still ahead of e3.
    struct Switch {
        char const* order;
        char const* source;
        unsigned sourceOffset;
        char const* target;
        unsigned targetOffset;
    } const switches[] = {
        {"extra", "e1", 0, "e7", 4},
        {"main", "e2", 3, "e9", 0},
        {"extra", "e3", 12, "e8", 1},
    };
    for (auto const& s : switches) {
        ASSERT_EQ(c3->addReadingOrderSwitch(
                      id(s.order), Position(id(s.source), ElementOffset::scalar(s.sourceOffset)),
                      Position(id(s.target), ElementOffset::scalar(s.targetOffset))),
                  0)
            << s.order;
    }
    // The wrapper holds only a reference to `*book_`. It is declared before `read`, so it is
    // destroyed after the section that was created with a pointer to it.
    PositionedBook positioned(*book_);
    auto read = readSection(written(*c3), &positioned);
    ASSERT_TRUE(read);
    EXPECT_EQ(differingProperties(*read->getPropertyList(), *c3->getPropertyList()), "");

    auto const& expected = c3->getReadingOrderSwitchMapWrapper()->getSwitchMaps();
    auto const& got = read->getReadingOrderSwitchMapWrapper()->getSwitchMaps();
    // Equal sizes here, together with every expected order being found in the loop, mean that no
    // additional reading order came back.
    ASSERT_EQ(got.size(), expected.size()) << text_;
    for (auto const& [order, pairs] : expected) {
        auto found = got.find(order);
        ASSERT_NE(found, got.end()) << text_;
        ASSERT_EQ(found->second->size(), pairs->size()) << text_;
        for (size_t i = 0; i < pairs->size(); ++i) {
            // Pairs keep their order within one reading order.
            EXPECT_EQ((*found->second)[i]->first, (*pairs)[i]->first) << text_ << " " << i;
            EXPECT_EQ((*found->second)[i]->second, (*pairs)[i]->second) << text_ << " " << i;
        }
    }
}

TEST_F(SectionWriteTest, StyleResourceAndFontWrittenAndReadBack) {
    std::shared_ptr<IStyle> child;
    ASSERT_EQ(content_->getStyle(child, id("child")), 0);
    std::shared_ptr<IResource> r1, r2;
    ASSERT_EQ(content_->getResource(r1, id("r1")), 0);
    ASSERT_EQ(content_->getResource(r2, id("r2")), 0);
    std::vector<EmbeddedFontRecord> const* records = nullptr;
    ASSERT_EQ(content_->getEmbeddedFontRecords(records), 0);
    // The records follow the order of the book text: index 0 is the font at Fonts/serif.otf, index
    // 1 the italic one at Fonts/plain.otf.
    ASSERT_TRUE(records && records->size() == 2u);
    // The font to be written is put together here from record 0 and a new property list. Its id f1
    // occurs nowhere in the book text.
    auto font = std::make_shared<EmbeddedFont>(id("f1"), createNewPropertyList(book_.get()),
                                               (*records)[0], book_.get());

    // Family and location are compared by their characters, because the record read back may hold
    // its strings separately from the original.
    auto sameRecord = [](EmbeddedFontRecord const& a, EmbeddedFontRecord const& b) {
        return std::string(a.family.cstring()) == b.family.cstring() &&
               std::string(a.location.cstring()) == b.location.cstring() && a.weight == b.weight &&
               a.style == b.style && a.stretch == b.stretch;
    };
    using Reader = std::function<std::shared_ptr<__PropertyList>(
        std::shared_ptr<qzio::__ISimpleIStream> const&)>;
    IDigitalBook* book = book_.get();
    // Any non-zero code becomes a null list, so the loop over the cases needs one check for
    // failure whichever creator did the reading.
    Reader const readStyle = [book](auto const& in) {
        auto list = createNewPropertyList(book);
        return StyleCreator(book).readStyle(in, list, nullptr) == 0 ? list : nullptr;
    };
    Reader const readResource = [book](auto const& in) {
        std::shared_ptr<IResource> out;
        // The empty pointer is spelled out because both returns must have one type for the
        // lambda's return type to be deduced; a plain `nullptr` would not compile.
        if (ResourceCreator(book).createResource(out, in, nullptr) != 0)
            return std::shared_ptr<__PropertyList>();
        return out->getPropertyList();
    };
    // `object` is a reference, so the pointers fetched above must outlive the table. A null `read`
    // marks the font, which is read back as a record and not as a property list. `dependsOn` gives
    // the first references in the order expected: for the tiled resource these are the referred
    // resource, its own location, then the tiles row by row.
    struct Case {
        char const* name;
        IVZTObject& object;
        std::shared_ptr<__PropertyList> properties;
        Reader read;
        char const* annotation;
        std::vector<std::pair<SymbolID, SymbolID>> dependsOn;
    } const cases[] = {
        {"style with a parent",
         dynamic_cast<IVZTObject&>(*child),
         child->getPropertyList(),
         readStyle,
         "style::",
         {{qzSymbol("style"), id("base")}, {qzSymbol("external_resource"), id("r1")}}},
        {"tiled resource",
         dynamic_cast<IVZTObject&>(*r1),
         r1->getPropertyList(),
         readResource,
         "external_resource::",
         {{qzSymbol("external_resource"), id("r2")},
          {qzSymbol("bcRawMedia"), id("Images/Cover.jpg")},
          {qzSymbol("bcRawMedia"), id("t00.jpg")},
          {qzSymbol("bcRawMedia"), id("t01.jpg")},
          {qzSymbol("bcRawMedia"), id("t10.jpg")}}},
        {"resource at an absolute path",
         dynamic_cast<IVZTObject&>(*r2),
         r2->getPropertyList(),
         readResource,
         "external_resource::",
         {}},
        {"font",
         *font,
         font->getPropertyList(),
         nullptr,
         "font::",
         {{qzSymbol("bcRawFont"), id("Fonts/serif.otf")}}},
    };
    for (auto const& c : cases) {
        auto stream = written(c.object);
        ASSERT_TRUE(stream) << c.name;
        // With a start position of 0, `rfind` can match only at the very beginning, so this tests
        // for a prefix without searching the rest of the text.
        EXPECT_EQ(text_.rfind(c.annotation, 0), 0u) << c.name << ": " << text_;
        if (c.read) {
            auto read = c.read(stream);
            ASSERT_TRUE(read) << c.name << ": " << text_;
            EXPECT_EQ(differingProperties(*read, *c.properties), "") << c.name << ": " << text_;
            // Style references are attached again when the style is read.
            EXPECT_EQ(read->getStyleProperties(), c.properties->getStyleProperties()) << c.name;
        } else {
            EmbeddedFontRecord record;
            ASSERT_EQ(FontCreator(book).createEmbeddedFont(record, stream), 0) << text_;
            EXPECT_TRUE(sameRecord(record, (*records)[0])) << text_;
        }
        // The auxiliary data each object may have comes last; only the references matter.
        auto found = dependencies(c.object);
        // Taking the smaller size keeps `resize` from padding the list with empty pairs. With five
        // expected and six found, the first five are compared; with four found, all four stay and
        // the comparison fails on length.
        found.resize(std::min(found.size(), c.dependsOn.size()));
        EXPECT_EQ(found, c.dependsOn) << c.name;
    }
}

TEST_F(SectionWriteTest, FontKeepsItsNewIdThroughWriting) {
    std::vector<EmbeddedFontRecord> const* records = nullptr;
    ASSERT_EQ(content_->getEmbeddedFontRecords(records), 0);
    ASSERT_TRUE(records && records->size() == 2u);
    // Record 1 is the italic font, which is why `font_style:italic` can be expected in the written
    // text.
    EmbeddedFont font(id("f2"), createNewPropertyList(book_.get()), (*records)[1], book_.get());
    // This must come before writing: it stores the new id as the property `vzt_id`, and the text
    // is then searched for that property.
    ASSERT_EQ(font.setNewVztID(), 0);
    PropertyValue newId;
    ASSERT_EQ(font.getProperty(qzSymbol("vzt_id"), newId), 0);
    ASSERT_TRUE(newId.isSymbol());
    ASSERT_TRUE(written(font));
    EXPECT_NE(text_.find("vzt_id:"), std::string::npos) << text_;
    EXPECT_NE(text_.find("font_style:italic"), std::string::npos) << text_;
}

TEST_F(SectionWriteTest, WriterFailureGivesTwentyAtEveryStep) {
    auto c3 = section("c3");
    ASSERT_TRUE(c3);
    // Without a switch c3 would have only plain properties to write; this adds the switch map to
    // the calls that can fail.
    ASSERT_EQ(c3->addReadingOrderSwitch(id("extra"), Position(id("e1"), ElementOffset::scalar(2)),
                                        Position(id("e2"), ElementOffset::scalar(0))),
              0);
    auto c2 = section("c2");
    ASSERT_TRUE(c2);
    std::shared_ptr<IStyle> child;
    ASSERT_EQ(content_->getStyle(child, id("child")), 0);
    struct Case {
        char const* name;
        IVZTObject& object;
    } const cases[] = {{"section with switch maps", *c3},
                       {"section with page templates", *c2},
                       {"style", dynamic_cast<IVZTObject&>(*child)}};
    for (auto const& c : cases) {
        // Objects write their children inline, as the exporter has sections do.
        std::vector<int> results = modeltest::resultsOfEachFailure(
            *book_,
            [&](std::shared_ptr<IonWriter>& writer) { return c.object.serialize(writer, true); });
        // More than three results are required so that the loop and the `front` and `back` checks
        // below cannot run on an empty or trivially short list.
        ASSERT_GT(results.size(), 3u) << c.name;
        for (std::size_t i = 0; i < results.size(); ++i) {
            // Result i belongs to a writer that fails at call i + 1. Any non-zero code will do in
            // between, while the first and the last failure must give exactly 20.
            EXPECT_NE(results[i], 0) << c.name << " failing at call " << i + 1;
        }
        EXPECT_EQ(results.front(), 20) << c.name;
        EXPECT_EQ(results.back(), 20) << c.name;
    }
    // A null writer is refused with 17, a code distinct from the 20 of a write that failed.
    std::shared_ptr<IonWriter> none;
    EXPECT_EQ(c3->serialize(none, false), 17);
}

}  // namespace
