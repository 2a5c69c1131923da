// Widget answers of the window owners turned into the screen reader's widget lists: which list
// each reported widget lands in, and the geometry it keeps.
#include <gtest/gtest.h>

#include <syslogcap.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sr_test_host.h"
#include "srreadout.h"

namespace {

// One parsed answer with its three lists. The object owns the lists and their widgets until it
// goes out of scope, so it must not be copied and pointers taken from it must not outlive it.
struct Lists {
    AccessibleWidgetList* accessible = nullptr;
    AccessibleWidgetList* containers = nullptr;
    AccessibleWidgetList* ignoreDamage = nullptr;
    // The parser answers 0 or 1 in these tests, so -1 cannot be mistaken for its result.
    int result = -1;

    // The widgets argument is a run of JSON objects joined by commas, without the brackets, which
    // are added here.
    Lists(const std::string& widgets, const char* mode = "list_and_query_widgets") {
        cJSON* json = cJSON_Parse(("{\"all_widget_properties\":[" + widgets + "]}").c_str());
        result = parseAccessibleWidgets(&json, 4, mode, &accessible, &containers, &ignoreDamage);
        // The answer is deleted while the lists are still to be read, so the widgets must hold
        // their own copies of whatever they keep from it.
        cJSON_Delete(json);
    }
    // A list stays null when the parser did not create it. The widgets go first, then the array
    // that points to them, then the list itself.
    ~Lists() {
        for (AccessibleWidgetList* l : {accessible, containers, ignoreDamage}) {
            if (!l) continue;
            for (int i = 0; i < l->count; ++i) freeAccessibleWidget(l->widgets[i]);
            free(l->widgets);
            free(l);
        }
    }
    // A null list gives an empty vector, so the tests do not distinguish a list that was never
    // created from one without widgets.
    static std::vector<std::string> names(const AccessibleWidgetList* l) {
        std::vector<std::string> out;
        for (int i = 0; l && i < l->count; ++i) out.push_back(l->widgets[i]->name);
        return out;
    }
    // Searches the accessible widgets and the containers, but not the list of widgets that ignore
    // damage. A null result means the name is in neither.
    const AccessibleWidget* find(const char* name) const {
        for (const AccessibleWidgetList* l : {accessible, containers})
            for (int i = 0; l && i < l->count; ++i)
                if (std::string(l->widgets[i]->name) == name) return l->widgets[i];
        return nullptr;
    }
};

// One reported widget: name, rectangle and the rest of its members (a JSON fragment).
std::string widget(const char* name, int x, int y, int w, int h, const std::string& rest = "") {
    // The rest is appended after the size with its own comma, so it must be one or more complete
    // members without a comma in front. Visible and enabled are fixed to true; tests that need
    // them otherwise write the JSON out.
    return std::string("{\"name\":\"") + name + "\",\"is_visible\":true,\"is_enabled\":true," +
           "\"position\":{\"left\":" + std::to_string(x) + ",\"top\":" + std::to_string(y) +
           "},\"size\":{\"width\":" + std::to_string(w) + ",\"height\":" + std::to_string(h) + "}" +
           (rest.empty() ? "" : "," + rest) + "}";
}

bool logHasText(const std::string& part) {
    auto texts = syslogcap::texts();
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

class SrReplyParsing : public srtest::ParsersReady {};

// Each case parses a single widget, so the three expected lists together say everything that
// happened to it. At most one of them is filled.
TEST_F(SrReplyParsing, EachWidgetLandsInItsList) {
    struct Case {
        std::string reported;
        std::vector<std::string> accessible, containers, ignoreDamage;
    } cases[] = {
        // no accessibility data: accessible
        {widget("plain", 0, 0, 10, 10), {"plain"}, {}, {}},
        // accessibility data without "accessible": nowhere, unless it ignores damage
        {widget("mute", 0, 0, 10, 10, R"("accessibility_data":{"aria-role":"label"})"), {}, {}, {}},
        {widget("clock", 0, 0, 10, 10, R"("accessibility_data":{"ignore-damage":true})"),
         {},
         {},
         {"clock"}},
        // a container role goes to the containers
        {widget("panel", 0, 0, 100, 100,
                R"("accessibility_data":{"accessible":true,"aria-role":"panel"})"),
         {},
         {"panel"},
         {}},
        // not visible: dropped without a word
        {R"({"name":"hidden","is_visible":false,"position":{"left":0,"top":0},"size":{"width":5,"height":5}})",
         {},
         {},
         {}},
        // left of the screen without a scroll parent: dropped
        {widget("left", -50, 100, 200, 40, R"("accessibility_data":{"accessible":true})"),
         {},
         {},
         {}},
        // below the screen (600 x 800): the top edge on the screen's edge still touches it
        {widget("edge", 0, 800, 10, 10), {"edge"}, {}, {}},
        {widget("below", 0, 801, 10, 10), {}, {}, {}},
        // a position override without "top" fails validation
        {widget("moved", 0, 0, 10, 10,
                R"("accessibility_data":{"accessible":true,"position":{"left":5}})"),
         {},
         {},
         {}},
    };
    for (const Case& c : cases) {
        Lists l(c.reported);
        // The result is 1 for a dropped widget too: it tells that the answer was parsed, not that
        // a widget was kept.
        EXPECT_EQ(l.result, 1) << c.reported;
        EXPECT_EQ(Lists::names(l.accessible), c.accessible) << c.reported;
        EXPECT_EQ(Lists::names(l.containers), c.containers) << c.reported;
        EXPECT_EQ(Lists::names(l.ignoreDamage), c.ignoreDamage) << c.reported;
    }
}

// The row covers -50 to 150 across. The same rectangle without a scroll parent is dropped in the
// test above; here its left edge moves to 0 and the width stays 200 instead of shrinking to the
// visible 150.
TEST_F(SrReplyParsing, AWidgetInsideAScrollParentKeepsItsWidth) {
    // The scroller carries a scroll-extent member and the row names it as its parent. The scroller
    // is also reported first.
    Lists l(
        widget(
            "scroller", 0, 0, 600, 400,
            R"("accessibility_data":{"accessible":true,"aria-role":"panel","scroll-extent-top-pct":0})") +
        "," +
        widget("row", -50, 100, 200, 40,
               R"("accessibility_data":{"accessible":true,"parent":"scroller"})"));
    const AccessibleWidget* row = l.find("row");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ((std::vector<int>{row->x, row->y, row->width, row->height}),
              (std::vector<int>{0, 100, 200, 40}));
    // The centre follows the moved rectangle: 0 + 200 / 2 = 100 and 100 + 40 / 2 = 120.
    EXPECT_EQ(row->centerX, 100);
    EXPECT_EQ(row->centerY, 120);
}

TEST_F(SrReplyParsing, EnabledOnlyWhenSaid) {
    // The JSON is written out because widget() puts "is_enabled" into everything it builds. A
    // missing member has to count as disabled.
    Lists l(
        R"({"name":"quiet","is_visible":true,"position":{"left":0,"top":0},"size":{"width":5,"height":5}})");
    const AccessibleWidget* w = l.find("quiet");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->isEnabled, 0);
}

TEST_F(SrReplyParsing, AListReplyGivesNoLists) {
    // The capture is emptied first, so the message found below must come from this call.
    syslogcap::clear();
    Lists l(widget("plain", 0, 0, 10, 10), "list_widgets");
    // With another mode the parser gives up with 0 and leaves the three pointers as they were,
    // null.
    EXPECT_EQ(l.result, 0);
    EXPECT_EQ(l.accessible, nullptr);
    EXPECT_EQ(l.containers, nullptr);
    EXPECT_EQ(l.ignoreDamage, nullptr);
    EXPECT_TRUE(logHasText("Mode is not listAndQueryWidgets"));
}

}  // namespace
