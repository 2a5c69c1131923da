// The configuration model and the parser's W3C elements.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "ConfigTestSupport.h"

using namespace webappconfig_test;

// Checks what the parser makes of the W3C part of a widget document, from the defaults of a fresh
// BasicConfig through localisation, root attributes, child elements and access requests to input
// it refuses. Fragments are wrapped with widget(), parsed with parseDoc() and read back through
// the getters. Bad values go one of two ways: some are dropped, leaving an empty option or a
// shorter list, while others end the parse with an exception. The last test covers
// LocalizedElementParser, which builds a map from language to text straight from the raw bytes.
TEST(BasicConfig, Defaults) {
    BasicConfig c;
    EXPECT_EQ("system", c.getChromeSettings());
    EXPECT_TRUE(c.getAppSettings().saveContext);
    EXPECT_EQ(-1, c.getAppSettings().minimumFontSize);
    EXPECT_EQ(0, c.getAppSettings().defaultFontSize);
    EXPECT_EQ(25u, c.getNetSettings().idleConnectionsTimeout_sec);
    EXPECT_EQ(24u, c.getNetSettings().maxConnections);
    EXPECT_EQ(8u, c.getNetSettings().maxConnectionsPerHost);
    EXPECT_EQ(0, c.getQuorAuthMode());
    EXPECT_FALSE(c.getName().hasValue());
    EXPECT_FALSE(c.getId().hasValue());
    EXPECT_FALSE(c.getStartFile().hasValue());
    EXPECT_FALSE(c.getGestureSettings().hold.enabled);
    EXPECT_FALSE(c.getCookieJarSettings().persistent);
    EXPECT_TRUE(c.getExports().empty());
    // A null name is refused even when the namespace is null too; a null namespace alone is
    // accepted, as the localisation test shows.
    try {
        c.getElements(nullptr, nullptr);
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ("name", e.what());
    }
}

TEST(TamareloConfigParser, LocalisationPicksTheFirstSuitableName) {
    const std::string doc =
        widget("<name xml:lang='fr'>Nom</name><name xml:lang='en'>Name</name><name>Plain</name>");
    // The locale list decides, not document order: the French name comes first but nobody asks for
    // 'fr'.
    EXPECT_STREQ("Name", parseDoc(doc, {"en-us", "en"})->getName().get().c_str());
    // No name is in 'de', so the one without xml:lang is used.
    auto de = parseDoc(doc, {"de"});
    EXPECT_STREQ("Plain", de->getName().get().c_str());
    // Names in other languages are gone from the element list as well, not just passed over by
    // getName().
    for (const Element* e : de->getElements("name", kWidgetsNamespace))
        EXPECT_FALSE(e->getSingleAttributeValue("lang", kXmlNamespace).hasValue());
    EXPECT_EQ(1u, de->getElements("name", kWidgetsNamespace).size());
    // Null is no wildcard: it does not match elements of the widget namespace.
    EXPECT_TRUE(de->getElements("name", nullptr).empty());
    // defaultlocale joins the list after the user agent's locales and before '*', so the French
    // name now beats the plain one.
    auto fr = parseDoc(
        widget("<name xml:lang='fr'>Nom</name><name>Plain</name>", "defaultlocale='fr'"), {"de"});
    EXPECT_STREQ("Nom", fr->getName().get().c_str());
    EXPECT_EQ((std::vector<std::string>{"de", "fr", "*"}), fr->getUserAgentLocales());
}

TEST(TamareloConfigParser, RootAttributes) {
    auto c = parseDoc(widget("",
                             "id='http://example.org/app' version=' 1.0 ' height='0' "
                             "width='320' viewmodes='a b a  c' pruvet:applicationId='app1' "
                             "pruvet:applicationVersion='0'"));
    EXPECT_EQ("http://example.org/app", c->getId().get());
    EXPECT_STREQ("1.0", c->getVersion().get().c_str());
    // A height of zero counts as no height, whereas 0 is kept as an application version below.
    EXPECT_FALSE(c->getHeight().hasValue());
    EXPECT_EQ(320u, c->getWidth().get());
    // The repeated 'a' is dropped and the order of first appearance is kept.
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), c->getWindowModes());
    EXPECT_EQ("app1", c->getPruvetApplicationId().get());
    EXPECT_EQ(0u, c->getPruvetApplicationVersion().get());
    auto bad = parseDoc(widget("", "id='not an iri' pruvet:applicationId='App'"));
    EXPECT_FALSE(bad->getId().hasValue());
    EXPECT_FALSE(bad->getPruvetApplicationId().hasValue());
}

TEST(TamareloConfigParser, IconsPreferencesContentAndFeatures) {
    auto c = parseDoc(widget(
        "<icon src='a.png' height='0' width='abc'/><icon src='a.png' height='5'/>"
        "<icon src=''/><preference name='p' value='v' readonly='TRUE'/>"
        "<preference name='p' value='w'/><preference name='q' readonly='true'/>"
        "<content/><content src='second.html'/>"
        "<feature name='http://f/x' required='TRUE'><param name='a' value='1'/>"
        "<param name='' value='2'/><param name='b'/><param name='a' value='3'/></feature>"
        "<feature name='not-iri' required='false'/>"
        "<author email='e@x' href='nope'> A  B </author><license href='http://l/'>L </license>"
        "<description> D </description><other/>"));
    // One icon of three is left: the second repeats 'a.png' and the third has an empty src. The
    // absent height shows that the first was kept, since the second has 5.
    ASSERT_EQ(1u, c->getIcons().size());
    EXPECT_FALSE(c->getIcons()[0].height.hasValue());
    EXPECT_FALSE(c->getIcons()[0].width.hasValue());
    ASSERT_EQ(2u, c->getPreferences().size());
    // 'TRUE' does not count as true here. The second 'p' is ignored, so its value stays 'v'.
    EXPECT_FALSE(c->getPreferences()[0].readonly);
    EXPECT_EQ("v", c->getPreferences()[0].value.get());
    EXPECT_TRUE(c->getPreferences()[1].readonly);
    EXPECT_FALSE(c->getPreferences()[1].value.hasValue());
    EXPECT_FALSE(c->getStartFile().hasValue());  // only the first content counts
    // The name that is no IRI costs only this feature, because it is marked required='false';
    // DocumentFailures shows the other outcome.
    ASSERT_EQ(1u, c->getFeatures().size());
    // Unlike readonly, required ends up true when written 'TRUE'.
    EXPECT_TRUE(c->getFeatures()[0].required);
    using Params = std::vector<std::pair<std::string, std::string>>;
    // Params with an empty name or no value are skipped; repeated names stay, in document order.
    EXPECT_EQ((Params{{"a", "1"}, {"a", "3"}}), c->getFeatures()[0].params);
    EXPECT_STREQ("A B", c->getAuthor().get().name.c_str());
    EXPECT_FALSE(c->getAuthor().get().href.hasValue());
    EXPECT_EQ("http://l/", c->getLicense().get().href.get());
    // The author's name was trimmed and its inner spaces collapsed, but licence and description
    // keep their white space.
    EXPECT_STREQ("L ", c->getLicense().get().text.c_str());
    EXPECT_STREQ(" D ", c->getDescription().get().c_str());
    EXPECT_EQ(1u, c->getElements("other", kWidgetsNamespace).size());
}

TEST(TamareloConfigParser, AccessRequests) {
    auto c = parseDoc(widget(
        "<access origin='http://example.org:8080'/><access origin='https://b\u00fccher.example' "
        "subdomains='true'/><access origin='ftp://example.org'/>"
        "<access origin='http://u@example.org'/><access origin='*'/>"
        "<access origin='http://example.org/path'/><access origin='http://x' subdomains='yes'/>"));
    const auto& list = c->getAccessRequestList();
    // Four of the seven are refused: the ftp scheme, the user part, the path and subdomains='yes'.
    // That makes list[2] the '*' request, fifth in the document.
    ASSERT_EQ(3u, list.size());
    EXPECT_EQ(8080, list[0].port);
    EXPECT_EQ("example.org", list[0].host);
    // No port is written, so https supplies 443; the host is stored in its ASCII (Punycode) form.
    EXPECT_EQ(443, list[1].port);
    EXPECT_EQ("xn--bcher-kva.example", list[1].host);
    EXPECT_TRUE(list[1].subdomains);
    EXPECT_TRUE(list[2].allOrigins);
    EXPECT_TRUE(list[2].element);
}

TEST(TamareloConfigParser, DocumentFailures) {
    TamareloConfigParser parser = makeParser();
    try {
        parseDoc(parser, "<widget>");
        FAIL();
    } catch (const ConfigParser::ConfigException& e) {
        EXPECT_GT(e.getLine(), 0);
    }
    try {
        parseDoc(parser, "\n<other/>");
        FAIL();
    } catch (const ConfigParser::ConfigException& e) {
        EXPECT_EQ(std::string("Document root is not a 'widget' from '") + kWidgetsNamespace + "'.",
                  e.what());
        EXPECT_EQ(2, e.getLine());
    }
    // With required absent, the bad name rejects the whole document instead of dropping one
    // feature.
    EXPECT_THROW(parseDoc(parser, widget("<feature name='x'/>")), ConfigParser::ConfigException);
    // An unknown element does not stop the parse; it shows only in getLastError().
    parseDoc(parser, widget("<unknown/>"));
    EXPECT_EQ("!Error: ConfigParser::processWidgetElements, Found unknown xml element",
              parser.getLastError());
    EXPECT_THROW(parser.parse(nullptr, 0u, nullptr, nullptr), std::invalid_argument);
    EXPECT_THROW(parser.parse(static_cast<const char*>(nullptr), nullptr), std::invalid_argument);
    EXPECT_THROW(TamareloConfigParser({}, nullptr, nullptr, nullptr, nullptr),
                 std::invalid_argument);
}

TEST(TamareloConfigParser, ExternalEntityIsNotExpanded) {
    std::string secret = ::testing::TempDir() + "webappconfig_secret.txt";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // parsing starts.
    std::ofstream(secret) << "SECRET";
    std::string doc = "<!DOCTYPE widget [<!ENTITY x SYSTEM 'file://" + secret + "'>]>" +
                      widget("<name>A&x;B</name>");
    auto c = parseDoc(doc);
    // Pins only that the file's text stays out of the name, not what the name reads instead.
    EXPECT_EQ(std::string::npos, std::string(c->getName().get().c_str()).find("SECRET"));
    std::remove(secret.c_str());
}

TEST(TamareloConfigParser, ParsesFromFile) {
    std::string path = ::testing::TempDir() + "webappconfig_config.xml";
    std::ofstream(path) << widget("<content src='index.html' encoding='' type='text/html'/>");
    TamareloConfigParser parser = makeParser();
    auto c = parser.parse(path.c_str(), nullptr);
    EXPECT_EQ("index.html", c->getStartFile().get().src);
    EXPECT_EQ("", c->getStartFile().get().encoding);
    EXPECT_EQ("text/html", c->getStartFile().get().type);
    std::remove(path.c_str());
}

TEST(LocalizedElementParser, OneTextPerLanguage) {
    const std::string doc = widget(
        "<name>First</name><name xml:lang='fr'>Un</name><name xml:lang='fr'>Deux</name>"
        "<name xml:lang=''>Empty</name><pruvet:name xml:lang='de'>Other</pruvet:name>"
        "<x><name xml:lang='it'>Deep</name></x><name xml:lang='en'>\n  Reader </name>");
    auto map = quorin::qwa::config::LocalizedElementParser::getLocalizedElementMap(
        doc.data(), static_cast<unsigned>(doc.size()), "name", true);
    // The first text of a language wins, so 'fr' is 'Un', and '*' stands for no xml:lang. The
    // empty language, the other namespace and the nested name add nothing; 'Reader' is trimmed.
    EXPECT_EQ((std::map<std::string, std::string>{{"*", "First"}, {"fr", "Un"}, {"en", "Reader"}}),
              map);
    // A declaration with no root element is an error, not an empty map.
    const std::string none = "<?xml version='1.0'?>";
    EXPECT_THROW(quorin::qwa::config::LocalizedElementParser::getLocalizedElementMap(
                     none.data(), static_cast<unsigned>(none.size()), "name", true),
                 std::exception);
}
