// XML documents over libxml2, IRI parsing and IDN conversion.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "webapputil/Iri.h"
#include "webapputil/Xml.h"

using namespace quorin::tamarelo::util;
using quorin::tamarelo::ParseException;

namespace {

// The length is passed explicitly, and url may be null when the text has no source to name. The
// parser is destroyed on return, so the document must be able to outlive it.
std::shared_ptr<XmlDocument> parseText(const std::string& text, const char* url = nullptr) {
    XmlParserLibXml parser;
    return parser.parse(text.data(), static_cast<unsigned>(text.size()), url, nullptr);
}

}  // namespace

TEST(XmlParserLibXml, ErrorPositionsFromFileAndBuffer) {
    const std::string bad = "<a>\n  <b>\n</a>\n";
    std::string path = ::testing::TempDir() + "webapputil_bad.xml";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // parser opens the file.
    std::ofstream(path) << bad;
    XmlParserLibXml parser;
    int fileLine = 0, fileColumn = 0;
    try {
        parser.parse(path.c_str(), nullptr);
        FAIL();
    } catch (const ParseException& e) {
        fileLine = e.getLine();
        fileColumn = e.getColumn();
    }
    EXPECT_GE(fileLine, 3);
    EXPECT_GT(fileColumn, 0);
    try {
        // The same bytes parsed from memory must give the same line and column as from the file.
        parseText(bad, "http://example.org/config.xml");
        FAIL();
    } catch (const ParseException& e) {
        EXPECT_EQ(fileLine, e.getLine());
        EXPECT_EQ(fileColumn, e.getColumn());
    }
    std::remove(path.c_str());
    // The unsigned zero selects the overload for a buffer and its length; on the next line the
    // cast gives null the type needed for the overload that takes a path. Both refuse null.
    EXPECT_THROW(parser.parse(nullptr, 0u, nullptr, nullptr), std::invalid_argument);
    EXPECT_THROW(parser.parse(static_cast<const char*>(nullptr), nullptr), std::invalid_argument);
}

TEST(XmlParserLibXml, ExternalEntitiesAreNotExpandedOrFetched) {
    std::string secret = ::testing::TempDir() + "webapputil_secret.txt";
    std::ofstream(secret) << "SECRET";
    // One entity names a local file that really exists, so expanding it would put its text into
    // the content; the other names a network resource.
    auto doc = parseText("<!DOCTYPE w [<!ENTITY ext SYSTEM \"file://" + secret +
                         "\"><!ENTITY net SYSTEM \"http://192.0.2.1/x\">]>"
                         "<w>a&ext;b&net;c</w>");
    auto root = doc->getDocumentElement();
    ASSERT_TRUE(root);
    EXPECT_EQ(std::string::npos, root->getContent().get().find("SECRET"));
    // The references themselves do not show up as children either; only the text around them does.
    for (const auto& child : root->getChildren()) EXPECT_EQ(XmlNode::TEXT, child->getNodeType());
    std::remove(secret.c_str());
}

TEST(XmlNodeLibXml, ChildrenLanguageAndAttributes) {
    auto doc = parseText(
        "<r xmlns:p='urn:p' xml:lang='fr'>text<!--c--><![CDATA[cd]]><e p:a='1' a='2'/></r>");
    auto root = doc->getDocumentElement();
    auto children = root->getChildren();
    // The comment and the CDATA section are not listed, which leaves the text and the element e.
    ASSERT_EQ(2u, children.size());
    EXPECT_EQ(XmlNode::TEXT, children[0]->getNodeType());
    EXPECT_EQ(XmlNode::ELEMENT, children[1]->getNodeType());
    auto e = root->getFirstElementChild();
    // The element e has no xml:lang of its own and takes "fr" from its parent. Without any such
    // ancestor the answer is an empty string, as the last check shows.
    EXPECT_EQ("fr", e->getXmlLang());
    // Both attributes have the local name a. Without a namespace the lookup finds the plain one,
    // "2"; with urn:p it finds the prefixed one, "1".
    EXPECT_EQ("2", e->getAttribute("a").get());
    EXPECT_EQ("1", e->getAttribute("a", "urn:p").get());
    EXPECT_FALSE(e->getAttribute("b").hasValue());
    EXPECT_THROW(e->getAttribute(nullptr), std::invalid_argument);
    // The parent of the root element is the document node, which is neither element nor text.
    EXPECT_EQ(XmlNode::OTHER, root->getParent()->getNodeType());
    EXPECT_FALSE(e->getNextElementSibling());
    EXPECT_EQ("", parseText("<x/>")->getDocumentElement()->getXmlLang());
}

TEST(IRIParserLibXmlICU, ParsesAbsoluteIrisOnly) {
    IRIParserLibXmlICU parser;
    Option<IRI> iri;
    ASSERT_TRUE(parser.tryParse("http://h.example/caf\u00e9?q=%41#f", iri));
    EXPECT_EQ("http", iri.get().getScheme());
    EXPECT_EQ("h.example", iri.get().getHost());
    EXPECT_EQ("/caf\u00e9", iri.get().getPath());  // the parser unescapes the path
    // Unlike the path, the query keeps its escapes, so %41 does not become A.
    EXPECT_EQ("q=%41", iri.get().getQuery());
    // A port of -1 means the IRI named none; the scheme's default is not filled in.
    EXPECT_EQ(-1, iri.get().getPort());
    EXPECT_FALSE(iri.get().hasUserInfo());
    // The same variable is reused, so a successful parse has to replace all parts of the earlier
    // result.
    ASSERT_TRUE(parser.tryParse("http://u@h:8080/", iri));
    EXPECT_EQ(8080, iri.get().getPort());
    EXPECT_EQ("u", iri.get().getUserInfo());
    // Without a scheme the text is refused. The port read afterwards is still 8080 because a
    // failed parse does not touch the output.
    EXPECT_FALSE(parser.tryParse("relative/path", iri));
    EXPECT_EQ(8080, iri.get().getPort());  // left as it was
    EXPECT_THROW(parser.tryParse(nullptr, iri), std::invalid_argument);
    EXPECT_THROW(IRI(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0),
                 std::invalid_argument);
}

TEST(IDNConverterICU, PunycodeOrRefusal) {
    IDNConverterICU converter;
    std::string out = "unchanged";
    ASSERT_TRUE(converter.tryConvertToASCII("b\u00fccher.example", out));
    EXPECT_EQ("xn--bcher-kva.example", out);
    out = "unchanged";
    // The input holds the right-to-left override U+202E and, between the two dots, an empty label.
    // Refusal is reported by the return value, and out keeps its earlier text; only a null
    // argument throws.
    EXPECT_FALSE(
        converter.tryConvertToASCII("a\xe2\x80\xae"
                                    "b..c",
                                    out));
    EXPECT_EQ("unchanged", out);
    EXPECT_THROW(converter.tryConvertToASCII(nullptr, out), std::invalid_argument);
}
