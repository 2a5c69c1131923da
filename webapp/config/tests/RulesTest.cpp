// Text-level rules of configuration documents.
#include <gtest/gtest.h>

#include "ConfigTestSupport.h"

using namespace webappconfig_test;

namespace {

// Exercises ConfigRules directly, without a full widget document: number, boolean and keyword
// parsing, application ids, and the direction, language and white space of XML text. Tables of
// inputs pin the accepted forms, and small documents parsed here supply the nodes. The parsed
// document is handed out through keep, so the caller holds it for as long as it works with the
// root.
std::shared_ptr<XmlNode> rootOf(const std::string& text, std::shared_ptr<XmlDocument>& keep) {
    XmlParserLibXml parser;
    keep = parser.parse(text.data(), static_cast<unsigned>(text.size()), nullptr, nullptr);
    return keep->getDocumentElement();
}

}  // namespace

TEST(ConfigRules, ParseNonNegativeIntegerTable) {
    ConfigRules rules(unicode());
    // The expected value is a long so that 4294967295 fits beside the negative codes, which takes
    // a long wider than 32 bits.
    struct Case {
        const char* text;
        long expected;  // -1 invalid_argument, -2 overflow_error
    };
    // 4294967295 is the largest 32-bit value and one more overflows. Other characters do not by
    // themselves make the text invalid: '12px' and '1 2' both give 12 and 'abc' gives 0, yet '12 '
    // is refused although ' 12' is accepted.
    const Case cases[] = {{"0", 0},           {"4294967295", 4294967295L},
                          {"4294967296", -2}, {" 12", 12},
                          {"12 ", -1},        {"12px", 12},
                          {" ", -1},          {"", -1},
                          {"abc", 0},         {"1 2", 12},
                          {"99999999999", -2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        if (c.expected == -1) {
            EXPECT_THROW(rules.parseNonNegativeInteger(c.text), std::invalid_argument);
        } else if (c.expected == -2) {
            EXPECT_THROW(rules.parseNonNegativeInteger(c.text), std::overflow_error);
        } else {
            EXPECT_EQ(static_cast<unsigned>(c.expected), rules.parseNonNegativeInteger(c.text));
        }
    }
    try {
        rules.parseNonNegativeInteger(nullptr);
        FAIL();
    } catch (const std::invalid_argument& e) {
        // Null has its own message but the same exception type as malformed text.
        EXPECT_STREQ("input is null", e.what());
    }
}

TEST(ConfigRules, ApplicationIdTable) {
    ConfigRules rules(unicode());
    // Lower-case letters and digits pass, up to 32 characters; 33 is too long.
    const std::pair<std::string, bool> cases[] = {
        {"a", true},    {"abc123", true}, {std::string(32, 'z'), true}, {"", false}, {"Abc", false},
        {"a-b", false}, {"a_b", false},   {std::string(33, 'z'), false}};
    for (const auto& [id, valid] : cases)
        EXPECT_EQ(valid, rules.isValidPruvetApplicationId(id.c_str())) << id;
    // Null is simply not valid here, where the number parser throws.
    EXPECT_FALSE(rules.isValidPruvetApplicationId(nullptr));
}

TEST(ConfigRules, BooleansWidthsAndKeywords) {
    ConfigRules rules(unicode());
    EXPECT_FALSE(rules.parseBoolean("false"));
    EXPECT_TRUE(rules.parseBoolean("true"));
    EXPECT_THROW(rules.parseBoolean("True"), std::invalid_argument);
    // Zero, overflow and unusable text all become an empty option, so no exception reaches the
    // caller.
    for (const char* text : {"0", "x", "99999999999", ""})
        EXPECT_FALSE(parseWidthOrHeight(rules, Option<std::string>(text)).hasValue()) << text;
    EXPECT_EQ(320u, parseWidthOrHeight(rules, Option<std::string>("320")).get());
    // Duplicates are kept at this level, though getWindowModes() lists each mode once.
    EXPECT_EQ((std::vector<std::string>{"a", "b", "a"}), rules.parseListOfKeywords("\ta  b\na "));
    EXPECT_TRUE(rules.parseListOfKeywords("  ").empty());
}

TEST(ConfigRules, AttributesDirectionsAndText) {
    ConfigRules rules(unicode());
    std::shared_ptr<XmlDocument> doc;
    auto root = rootOf(
        "<r dir='rtl' xml:lang='ar' a='\t x\ny'><e dir='RTL'> a  b<i dir='ltr'>c</i></e><z/></r>",
        doc);
    EXPECT_EQ("x y", rules.getSingleAttributeValue(root, nullptr, "a").get());
    auto e = root->getFirstElementChild();
    EXPECT_EQ(LocalizableString::RTL, rules.determineDirectionality(e));  // RTL is not rtl
    LocalizableString text = rules.getTextContent(e, false);
    auto nodes = text.getTextNodes();
    // The element's own text and that of the nested i are separate nodes, because i has a
    // direction of its own.
    ASSERT_EQ(2u, nodes.size());
    EXPECT_EQ(" a  b", nodes[0].getValue());
    EXPECT_EQ(LocalizableString::LTR, nodes[1].getDirection());
    EXPECT_EQ(LocalizableString::RTL, text.getDirection());
    EXPECT_EQ("ar", text.getLanguageTag());
    // With true, the leading space goes and the double space shrinks to one.
    EXPECT_EQ("a b", rules.getTextContent(e, true).getTextNodes()[0].getValue());
    // An element without text gives up the inherited 'rtl' and 'ar' and reports LTR with no
    // language.
    LocalizableString empty = rules.getTextContent(e->getNextElementSibling(), true);
    EXPECT_EQ(LocalizableString::LTR, empty.getDirection());
    EXPECT_EQ("", empty.getLanguageTag());
    EXPECT_TRUE(empty.getTextNodes().empty());
    auto shown = rules.getSingleDisplayableAttributeValue(root, nullptr, "a");
    EXPECT_EQ(LocalizableString::RTL, shown.get().getDirection());
    EXPECT_EQ("ar", shown.get().getLanguageTag());
    EXPECT_THROW(ConfigRules(nullptr), std::invalid_argument);
}
