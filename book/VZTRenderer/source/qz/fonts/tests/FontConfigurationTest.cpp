// The font configuration reader over Ion data written by the project's Ion writer, binary
// and text, read back through the book SDK's Ion parser.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "FontTestSupport.h"
#include "ion_stream.h"
#include "ion_writer.h"
#include "qz/fonts/FontAccess.h"
#include "qz/fonts/FontDataBuilder.h"
#include "qz/fonts/SimpleFontStream.h"
#include "qzio/InputStreams.h"

namespace qz::fontaccess {
namespace {

using testing::testFont;
using testing::traitsOf;

// A tree of Ion values; an empty field name writes no field name.
struct Value {
    // String and Symbol use text, Struct and List use children, and Int uses neither: it is
    // written as the fixed number 7.
    enum Kind { String, Symbol, Int, Struct, List } kind;
    std::string field;
    std::string text;
    std::vector<Value> children;
};

Value str(std::string field, std::string text) {
    return {Value::String, std::move(field), std::move(text), {}};
}
Value sym(std::string field, std::string text) {
    return {Value::Symbol, std::move(field), std::move(text), {}};
}
Value st(std::string field, std::vector<Value> children) {
    return {Value::Struct, std::move(field), "", std::move(children)};
}
Value list(std::string field, std::vector<Value> children) {
    return {Value::List, std::move(field), "", std::move(children)};
}

// The result borrows the bytes of text without copying them, so the argument must outlive every
// use of it. The const_cast is there only because the Ion struct holds a non-const pointer.
_ion_string ionText(const std::string& text) {
    _ion_string out;
    out.length = static_cast<int32_t>(text.size());
    out.value = reinterpret_cast<uint8_t*>(const_cast<char*>(text.data()));
    return out;
}

// Recurses through the tree depth first. An ASSERT here leaves only the current call, so after a
// failed child the parent still goes on to its next child and closes its container; the failure is
// recorded all the same.
void writeValue(_ion_writer* w, const Value& v) {
    // The writer attaches a field name to the value that follows, so the name must be written
    // first. List elements and top-level values have no name and skip this.
    if (!v.field.empty()) {
        _ion_string name = ionText(v.field);
        ASSERT_EQ(ion_writer_write_field_name(w, &name), ION_OK);
    }
    _ion_string text = ionText(v.text);
    switch (v.kind) {
        case Value::String:
            ASSERT_EQ(ion_writer_write_string(w, &text), ION_OK);
            break;
        case Value::Symbol:
            ASSERT_EQ(ion_writer_write_symbol(w, &text), ION_OK);
            break;
        case Value::Int:
            ASSERT_EQ(ion_writer_write_int64(w, 7), ION_OK);
            break;
        case Value::Struct:
        case Value::List:
            ASSERT_EQ(
                ion_writer_start_container(w, v.kind == Value::Struct ? tid_STRUCT : tid_LIST),
                ION_OK);
            // The children must lie between the start and the finish call, since that is what
            // places them inside this container.
            for (const Value& child : v.children) writeValue(w, child);
            ASSERT_EQ(ion_writer_finish_container(w), ION_OK);
            break;
    }
}

// The top-level values as Ion binary or Ion text.
std::vector<uint8_t> ionBytes(const std::vector<Value>& top, bool binary) {
    // The stream writes straight into this block of 65536 bytes, so it must not be resized until
    // the writer is closed and the length has been read.
    std::vector<uint8_t> buffer(1 << 16);
    _ion_stream* stream = nullptr;
    _ion_writer* w = nullptr;
    // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
    // function that returns a vector.
    EXPECT_EQ(
        ion_stream_open_buffer(buffer.data(), static_cast<int32_t>(buffer.size()), 0, 0, &stream),
        ION_OK);
    _ion_writer_options options{};
    options.binary_output = binary ? 1 : 0;
    EXPECT_EQ(ion_writer_open(&w, stream, &options), ION_OK);
    for (const Value& v : top) writeValue(w, v);
    // Closing the writer flushes what it still holds into the stream. Only then does the stream
    // position equal the full length, so the order is close the writer, read the position, close
    // the stream.
    EXPECT_EQ(ion_writer_close(w), ION_OK);
    buffer.resize(static_cast<size_t>(ion_stream_get_position(stream)));
    ion_stream_close(stream);
    return buffer;
}

class FontConfigurationTest : public ::testing::Test {
  protected:
    // Each test starts with the device fonts registered and one font directory listed. The tests
    // rely on this to see whether a load replaced that state or left it alone.
    void SetUp() override {
        FontSetup::initialize(nullptr, true);
        FontSetup::addFontDir(QZ_DEVICE_FONT_DIR);
        FontSetup::updateFontCache();
    }
    void TearDown() override { FontSetup::shutdown(); }

    // Loads a configuration whose top-level values are given, through the stream loader.
    static bool load(const std::vector<Value>& top, bool binary = true) {
        return loadBytes(ionBytes(top, binary));
    }
    // A file of this test alone: the tests of this program may run at the same time.
    static std::string scratchPath(const char* use) {
        // The test name, the use and the process id together form the name, so two files of one
        // test, or two processes running the same test, do not collide.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        return ::testing::TempDir() + "font-configuration-" + info->name() + "-" + use + "-" +
               std::to_string(::getpid()) + ".ion";
    }
    static bool loadBytes(const std::vector<uint8_t>& bytes) {
        const std::string path = scratchPath("stream");
        // The stream is a temporary, destroyed at the end of this statement. That flushes and
        // closes the file before the loader opens it below.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        const bool loaded =
            FontSetup::loadFontConfiguration(std::make_shared<SimpleFontStream>(path.c_str()));
        std::remove(path.c_str());
        return loaded;
    }
    static Value face(std::string file, std::string weight, std::string slant) {
        return st("", {str("filename", std::move(file)), str("weight", std::move(weight)),
                       str("slant", std::move(slant))});
    }
    static Value family(std::string name, std::vector<Value> faces) {
        std::vector<Value> fields;
        // An empty name leaves the field out altogether instead of writing an empty string; the
        // test of incomplete entries depends on that difference.
        if (!name.empty()) fields.push_back(str("family_name", std::move(name)));
        fields.push_back(list("faces", std::move(faces)));
        return st("", std::move(fields));
    }
    // Gives the last path component, so that expectations do not depend on where the fonts are
    // stored. A path without a slash comes back whole, because npos + 1 is 0.
    static std::string fileOf(const char* family, FontTraits traits) {
        const FontMatch m = FontAccess::getFont(family, traits, 0);
        if (!m.found()) return "<none>";
        const std::string& p = m.font->getPath();
        return p.substr(p.find_last_of('/') + 1);
    }
};

TEST_F(FontConfigurationTest, AnEmptyConfigurationEmptiesTheRegistry) {
    // Shows that the font is there beforehand; without this the check after the load would prove
    // nothing.
    ASSERT_TRUE(FontAccess::getFont("georgia", FontTraits(), 0).found());
    // A single empty struct counts as a successful load, and success replaces the registry and the
    // directory list even though the configuration names no font.
    ASSERT_TRUE(load({st("", {})}));
    EXPECT_FALSE(FontAccess::getFont("georgia", FontTraits(), 0).found());
    EXPECT_TRUE(FontSetup::fontDirs().empty());
    FontSetup::addFontDir(QZ_DEVICE_FONT_DIR);
    FontSetup::updateFontCache();
    EXPECT_FALSE(FontAccess::getFont("helvetica", FontTraits(), 0).found());  // no substitutes
}

TEST_F(FontConfigurationTest, FacesAndKeywords) {
    // The weight "Bold" has to be found as bold despite its capital, and "black" is the unknown
    // keyword that falls back to normal.
    ASSERT_TRUE(load(
        {st("", {list("font-families",
                      {family("mine", {face(testFont("face-plain.ttf"), "Bold", "italic"),
                                       face(testFont("face-cff.otf"), "black", "normal")})})})}));
    // Paths that open are registered at once; keywords are lower-cased, unknown ones normal.
    EXPECT_EQ(fileOf("mine", traitsOf(kWeightBold, kSlantItalic)), "face-plain.ttf");
    // The traits of the match are checked too, since a file name alone could also come from a
    // nearest match.
    EXPECT_EQ(FontAccess::getFont("mine", FontTraits(), 0).traits, traitsOf(kWeightNormal));
    EXPECT_EQ(fileOf("mine", FontTraits()), "face-cff.otf");
}

// Values read so far are kept until an entry is complete, not cleared at the end of a struct. In
// the second family the first struct supplies the file name and slant, its weight is not taken
// because it is a symbol, and the second struct adds only the string weight "bold". Together they
// make one bold italic face.
TEST_F(FontConfigurationTest, IncompleteEntriesLendTheirValuesToTheNext) {
    const std::string plain = testFont("face-plain.ttf");
    ASSERT_TRUE(
        load({st("", {list("font-families",
                           {family("", {face(testFont("face-cff.otf"), "light", "normal")}),
                            family("named", {st("", {str("filename", plain), sym("weight", "bold"),
                                                     str("slant", "italic")}),
                                             st("", {str("weight", "bold")})})})})}));
    // The nameless family's face went to the next named family.
    EXPECT_EQ(fileOf("named", traitsOf(kWeightLight)), "face-cff.otf");
    // The symbol weight left its struct incomplete; the next struct completed it.
    EXPECT_EQ(fileOf("named", traitsOf(kWeightBold, kSlantItalic)), "face-plain.ttf");
    // Equal traits show that the face was registered as bold italic and was not merely the closest
    // one on offer.
    EXPECT_EQ(FontAccess::getFont("named", traitsOf(kWeightBold, kSlantItalic), 0).traits,
              traitsOf(kWeightBold, kSlantItalic));
}

// A later substitute list replaces an earlier one as a whole, so "gone", present only in the first
// list, is lost. Within one list the first pair for a key stays: "songti" leads to STBShusong, and
// the second pair with "x" has no effect.
TEST_F(FontConfigurationTest, SubstitutesKeepTheFirstPairAndTheLastList) {
    auto pair = [](const char* k, const char* v) {
        return st("", {str("key", k), str("value", v)});
    };
    ASSERT_TRUE(load({st(
        "", {list("font-families",
                  {family("STBShusong", {face(testFont("face-plain.ttf"), "normal", "normal")})}),
             list("font-substitutes", {pair("gone", "STBShusong")}),
             list("font-substitutes", {pair("songti", "STBShusong"), pair("songti", "x"),
                                       pair("Kaiti", "STBShusong")})})}));
    EXPECT_EQ(fileOf("songti", FontTraits()), "face-plain.ttf");
    EXPECT_EQ(fileOf("gone", FontTraits()), "<none>");
    EXPECT_EQ(fileOf("kaiti", FontTraits()), "<none>");  // capitalised keys never match
}

// Each face carries two sets of traits. The original ones here are book and condensed, the altered
// ones bold and normal width, and the lookup has to succeed with the altered set.
TEST_F(FontConfigurationTest, AlteredFacesRegisterUnderTheAlteredTraits) {
    ASSERT_TRUE(load(
        {st("", {list("altered-font-families",
                      {st("", {str("family_name", "alt"),
                               list("faces", {st("", {str("filename", testFont("face-plain.ttf")),
                                                      str("weight-original", "book"),
                                                      str("slant-original", "normal"),
                                                      str("stretch-original", "condensed"),
                                                      str("weight-altered", "bold"),
                                                      str("slant-altered", "normal"),
                                                      str("stretch-altered", "normal")})})})})})}));
    const FontMatch m = FontAccess::getFont("alt", traitsOf(kWeightBold), 0);
    ASSERT_TRUE(m.found());
    EXPECT_EQ(m.traits, traitsOf(kWeightBold));
    // The face object carries the altered traits as well, not just the match that was returned.
    EXPECT_EQ(m.font->getTraits(), traitsOf(kWeightBold));
}

// Loads the same tree twice, first as Ion text through a stream and then as Ion binary through a
// file path. The "unrelated" list shows that an unknown list at this level is skipped without
// failing the load.
TEST_F(FontConfigurationTest, TextAndFilePathInput) {
    const std::vector<Value> top = {
        st("", {list("font-families",
                     {family("mine", {face(testFont("face-plain.ttf"), "bold", "normal")})}),
                list("unrelated", {str("", "x")})})};
    ASSERT_TRUE(load(top, false));
    EXPECT_EQ(fileOf("mine", traitsOf(kWeightBold)), "face-plain.ttf");

    // The first load emptied the directory list. Adding one again gives the second load something
    // to clear, so that the later check for an empty list has meaning.
    FontSetup::addFontDir(QZ_DEVICE_FONT_DIR);
    const std::vector<uint8_t> bytes = ionBytes(top, true);
    const std::string path = scratchPath("path");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    ASSERT_TRUE(FontSetup::loadFontConfiguration(path.c_str()));
    std::remove(path.c_str());
    EXPECT_TRUE(FontSetup::fontDirs().empty());
    EXPECT_EQ(fileOf("mine", traitsOf(kWeightBold)), "face-plain.ttf");
}

TEST_F(FontConfigurationTest, FailedLoadsChangeNothing) {
    const std::vector<std::vector<Value>> bad = {
        // An unknown string field fails the whole load.
        {st("", {list("font-families",
                      {family("x", {st("", {str("filename", "a.ttf"), str("style", "x")})})})})},
        {st("", {list("font-substitutes", {st("", {str("key", "a"), str("colour", "b")})})})},
        // A top-level value that is not a container.
        {str("", "text")},
    };
    for (const auto& top : bad) {
        // Every bad input runs against the same registry with no reset between them, so a load
        // that changed something before failing would show up in the two checks that follow.
        EXPECT_FALSE(load(top));
        EXPECT_TRUE(FontAccess::getFont("georgia", FontTraits(), 0).found());
        EXPECT_FALSE(FontSetup::fontDirs().empty());
    }
    // Bytes that are not Ion, and Ion that ends inside a container.
    std::vector<uint8_t> cut = ionBytes({st("", {list("font-families", {})})}, true);
    cut.pop_back();
    const std::string junk = "{ font-families: [ \"unterminated";
    for (const std::vector<uint8_t>& bytes :
         {std::vector<uint8_t>{0xE0, 0x01, 0x00, 0xEA, 0xFF, 0xFF}, cut,
          std::vector<uint8_t>(junk.begin(), junk.end())}) {
        EXPECT_FALSE(loadBytes(bytes));
    }
    EXPECT_FALSE(FontSetup::loadFontConfiguration("/no/such/configuration.ion"));
    // The cast selects the path overload; a bare nullptr could also convert to the shared pointer
    // that the stream overload takes.
    EXPECT_FALSE(FontSetup::loadFontConfiguration(static_cast<const char*>(nullptr)));
    EXPECT_TRUE(FontAccess::getFont("georgia", FontTraits(), 0).found());
}

TEST(FontStreamAdapter, ForwardsToTheFontStream) {
    FontStreamAdapter adapter(
        std::make_shared<SimpleFontStream>(testFont("face-plain.ttf").c_str()));
    EXPECT_TRUE(adapter.isValid());
    // This is the size in bytes of the test font file, so it has to change whenever that file is
    // rebuilt with another length.
    EXPECT_EQ(adapter.dataLength(), 808u);
    unsigned char tag[4];
    ASSERT_TRUE(adapter.seekAbsolute(12));
    EXPECT_EQ(adapter.readBytes(tag, 4), 4u);
    // The position counts on from the seek: 12 plus the 4 bytes read is 16.
    EXPECT_EQ(adapter.position(), 16u);
    std::shared_ptr<qzio::__ISimpleIStream> clone;
    EXPECT_EQ(adapter.clone(clone), 1);
    // An adapter may be built over no stream at all; it then reports itself invalid.
    EXPECT_FALSE(FontStreamAdapter(nullptr).isValid());
}

}  // namespace
}  // namespace qz::fontaccess
