// The font configuration reader over a parser double that walks a tree of Ion values.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "FontTestSupport.h"
#include "qz/fonts/FontAccess.h"
#include "qz/fonts/FontDataBuilder.h"
#include "qz/fonts/SimpleFontStream.h"

namespace qz::fontaccess {
namespace {

using ionsdk::SymbolID;
using testing::testFont;
using testing::traitsOf;

struct Value {
    enum Kind { String, Symbol, Int, Struct, List, Null } kind;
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

class FakeSymbols : public ionsdk::SymbolTable {
  public:
    SymbolID id(const std::string& text) {
        if (text.empty()) return 0;
        auto [it, added] = ids_.emplace(text, SymbolID(ids_.size() + 10));
        if (added) texts_[it->second] = text;
        return it->second;
    }
    bool symbolToString(SymbolID id, std::string& text) const override {
        const auto it = texts_.find(id);
        if (it == texts_.end()) return false;
        text = it->second;
        return true;
    }

  private:
    std::map<std::string, SymbolID> ids_;
    std::map<SymbolID, std::string> texts_;
};

class FakeParser : public ionsdk::IonParser {
  public:
    explicit FakeParser(std::vector<Value> top) : top_(std::move(top)) {}

    int parseNext() override {
        ++index_;
        current_ = index_ < top_.size() ? &top_[index_] : nullptr;
        return 0;
    }
    bool atEnd() override { return index_ >= top_.size(); }
    int parseNestedContent(ionsdk::ParserHandler& handler) override {
        const Value* container = current_;
        if (container == nullptr ||
            (container->kind != Value::Struct && container->kind != Value::List)) {
            return -1;
        }
        for (const Value& child : container->children) {
            const SymbolID field = symbols_.id(child.field);
            int rc = 0;
            current_ = &child;
            switch (child.kind) {
                case Value::String:
                    rc = handler.handle(this, field, child.text);
                    break;
                case Value::Symbol:
                    rc = handler.handleSymbol(this, field, symbols_.id(child.text));
                    break;
                case Value::Int:
                    rc = handler.handle(this, field, int64_t(1));
                    break;
                case Value::Struct:
                    rc = handler.handleStruct(this, field);
                    break;
                case Value::List:
                    rc = handler.handleList(this, field);
                    break;
                case Value::Null:
                    break;
            }
            current_ = container;
            if (rc != 0) return rc;
        }
        return handler.finished(this);
    }
    ionsdk::SymbolTable* accessSymbolTable() override { return &symbols_; }

  private:
    std::vector<Value> top_;
    size_t index_ = size_t(-1);
    const Value* current_ = nullptr;
    FakeSymbols symbols_;
};

class FontConfigurationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        FontSetup::initialize(nullptr, true);
        FontSetup::addFontDir(QZ_DEVICE_FONT_DIR);
        FontSetup::updateFontCache();
    }
    void TearDown() override {
        ionsdk::setIonParserFactory(nullptr);
        FontSetup::shutdown();
    }

    // Loads a configuration whose top-level values are given.
    static bool load(std::vector<Value> top) {
        ionsdk::setIonParserFactory([top](std::shared_ptr<ionsdk::IonParser>& out,
                                          std::shared_ptr<qzio::__ISimpleIStream>) {
            out = std::make_shared<FakeParser>(top);
            return 0;
        });
        return FontSetup::loadFontConfiguration(
            std::make_shared<SimpleFontStream>(testFont("face-plain.ttf").c_str()));
    }
    static Value face(std::string file, std::string weight, std::string slant) {
        return st("", {str("filename", std::move(file)), str("weight", std::move(weight)),
                       str("slant", std::move(slant))});
    }
    static Value family(std::string name, std::vector<Value> faces) {
        std::vector<Value> fields;
        if (!name.empty()) fields.push_back(str("family_name", std::move(name)));
        fields.push_back(list("faces", std::move(faces)));
        return st("", std::move(fields));
    }
    static std::string fileOf(const char* family, FontTraits traits) {
        const FontMatch m = FontAccess::getFont(family, traits, 0);
        if (!m.found()) return "<none>";
        const std::string& p = m.font->getPath();
        return p.substr(p.find_last_of('/') + 1);
    }
};

TEST_F(FontConfigurationTest, AnEmptyConfigurationEmptiesTheRegistry) {
    ASSERT_TRUE(FontAccess::getFont("georgia", FontTraits(), 0).found());
    ASSERT_TRUE(load({st("", {})}));
    EXPECT_FALSE(FontAccess::getFont("georgia", FontTraits(), 0).found());
    EXPECT_TRUE(FontSetup::fontDirs().empty());
    FontSetup::addFontDir(QZ_DEVICE_FONT_DIR);
    FontSetup::updateFontCache();
    EXPECT_FALSE(FontAccess::getFont("helvetica", FontTraits(), 0).found());  // no substitutes
}

TEST_F(FontConfigurationTest, FacesAndKeywords) {
    ASSERT_TRUE(load(
        {st("", {list("font-families",
                      {family("mine", {face(testFont("face-plain.ttf"), "Bold", "italic"),
                                       face(testFont("face-cff.otf"), "black", "normal")})})})}));
    // Paths that open are registered at once; keywords are lower-cased, unknown ones normal.
    EXPECT_EQ(fileOf("mine", traitsOf(kWeightBold, kSlantItalic)), "face-plain.ttf");
    EXPECT_EQ(FontAccess::getFont("mine", FontTraits(), 0).traits, traitsOf(kWeightNormal));
    EXPECT_EQ(fileOf("mine", FontTraits()), "face-cff.otf");
}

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
    EXPECT_EQ(FontAccess::getFont("named", traitsOf(kWeightBold, kSlantItalic), 0).traits,
              traitsOf(kWeightBold, kSlantItalic));
}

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
    EXPECT_EQ(m.font->getTraits(), traitsOf(kWeightBold));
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
        EXPECT_FALSE(load(top));
        EXPECT_TRUE(FontAccess::getFont("georgia", FontTraits(), 0).found());
        EXPECT_FALSE(FontSetup::fontDirs().empty());
    }
    ionsdk::setIonParserFactory(nullptr);  // no parser available
    EXPECT_FALSE(FontSetup::loadFontConfiguration(
        std::make_shared<SimpleFontStream>(testFont("face-plain.ttf").c_str())));
    EXPECT_FALSE(FontSetup::loadFontConfiguration("/no/such/configuration.ion"));
    EXPECT_FALSE(FontSetup::loadFontConfiguration(static_cast<const char*>(nullptr)));
    EXPECT_TRUE(FontAccess::getFont("georgia", FontTraits(), 0).found());
}

TEST(FontStreamAdapter, ForwardsToTheFontStream) {
    FontStreamAdapter adapter(
        std::make_shared<SimpleFontStream>(testFont("face-plain.ttf").c_str()));
    EXPECT_TRUE(adapter.isValid());
    EXPECT_EQ(adapter.dataLength(), 808u);
    unsigned char tag[4];
    ASSERT_TRUE(adapter.seekAbsolute(12));
    EXPECT_EQ(adapter.readBytes(tag, 4), 4u);
    EXPECT_EQ(adapter.position(), 16u);
    std::shared_ptr<qzio::__ISimpleIStream> clone;
    EXPECT_EQ(adapter.clone(clone), 1);
    EXPECT_FALSE(FontStreamAdapter(nullptr).isValid());
}

}  // namespace
}  // namespace qz::fontaccess
