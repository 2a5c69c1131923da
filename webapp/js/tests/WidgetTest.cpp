// The widget object over parsed configurations: metadata, absent values, preferences, size.
#include "ScriptTestSupport.h"
#include "webappconfig/ConfigParser.h"
#include "webappconfig/ConfigRules.h"
#include "webappjs/JSClassWidget.h"

namespace webappjs_test {
namespace {

using namespace quorin::qwa::jscore;
using namespace quorin::tamarelo;

// Parses small widget configurations with the real parser and reads the resulting widget object
// from scripts. The helper wraps a body in a widget element with a fixed id and version, so a test
// spells out only the child elements it cares about. The checks cover present and absent metadata,
// protection against assignment and deletion, and the size with and without a view.
std::shared_ptr<config::Config> parse(const std::string& body) {
    config::TamareloConfigParser parser({"en"}, std::make_shared<util::XmlParserLibXml>(),
                                        std::make_shared<util::IRIParserLibXmlICU>(),
                                        std::make_shared<util::IDNConverterICU>(),
                                        std::make_shared<util::UnicodeUtilICU>());
    std::string text = std::string("<widget xmlns='") + config::kWidgetsNamespace +
                       "' id='http://example.com/w' version='1.2'>" + body + "</widget>";
    return parser.parse(text.data(), static_cast<unsigned>(text.size()), nullptr, nullptr);
}

struct SizedView : quorin::qwa::engine::WebView {
    quorin::qwa::engine::WebFrame* getMainFrame() const override { return nullptr; }
    quorin::qwa::engine::BackForwardList* getBackForwardList() const override { return nullptr; }
    GtkWidget* getWidget() const override { return nullptr; }
};

TEST_F(ScriptTest, WidgetCarriesConfigurationMetadata) {
    auto config =
        parse("<name short='S'>Reader</name><author href='http://a.example/'>Ann</author>");
    auto view = std::make_shared<SizedView>();
    auto widgetClass = createWidgetClassFromConfig(config.get(), view);
    // Defined before the widget is created, and reachable afterwards as widget.preferences; the
    // second test leaves it out and gets undefined.
    run("var preferences = {a: 1};");
    setGlobal("widget", widgetClass->newInstance(context));
    // The e-mail and the description are missing from the configuration and read as "none".
    EXPECT_EQ("Reader|S|1.2|http://example.com/w|Ann|none|http://a.example/|none",
              eval("[widget.name, widget.shortName, widget.version, widget.id, widget.author, "
                   "widget.authorEmail, widget.authorHref, widget.description].join('|')"));
    // Neither the assignment nor the delete may change the name, and both fail silently because
    // the script is not in strict mode.
    EXPECT_EQ("Reader|1", eval("widget.name = 'x'; delete widget.name; widget.name + '|' + "
                               "widget.preferences.a"));
    // The view has no GTK widget to measure, so both sizes are 0.
    EXPECT_EQ("0|0", eval("widget.width + '|' + widget.height"));
    // With the view gone, the size still reads as 0 and does not throw.
    view.reset();
    EXPECT_EQ("0", eval("widget.width"));
    // Fixes the enumeration order as well as the set of names.
    EXPECT_EQ(
        "width,height,author,description,name,shortName,version,id,authorEmail,authorHref,"
        "preferences",
        eval("Object.keys(widget).join(',')"));
}

TEST_F(ScriptTest, WidgetWithoutAuthorOrPreferences) {
    auto config = parse("");
    auto widgetClass = createWidgetClassFromConfig(config.get(), nullptr);
    setGlobal("widget", widgetClass->newInstance(context));
    // The empty middle part is the absent author: join prints an empty string, null and undefined
    // alike as nothing.
    EXPECT_EQ("none||undefined", eval("[widget.name, widget.author, typeof widget.preferences]"
                                      ".join('|')"));
}

}  // namespace
}  // namespace webappjs_test
