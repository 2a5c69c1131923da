// Readouts of the system widgets and the home and settings applications, the parser and action
// tables, damage readouts by role, and the controller's debug listing.
#include <gtest/gtest.h>

#include <syslogcap.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>

#include "sr_test_host.h"
#include "srfocus.h"
#include "srreadout.h"
#include "srspeech.h"

namespace {

using srtest::makeWidget;

// Not every hint is preceded by this pause: in the cases below, the tree item and the network have
// their hint directly after the status.
const std::string kPause = "<break time=\"1s\"/>";

// Looks for a part of a line in everything captured so far. Clear the capture before the step
// under test, or an earlier line may match.
bool logHas(const std::string& part) {
    auto texts = syslogcap::texts();
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

// The reading context remembers the container that was read last. With the name null again, the
// next widget in the panel has the panel's label read before it.
void forgetReadingContext() {
    // The context owns its name, so it is freed before the pointer is overwritten; freeing null
    // does nothing.
    free(wContext.name);
    wContext = {nullptr, 0};
}

// Every test here finds a panel labelled "Options" with the controller, and an empty reading
// context. A case enters the panel by naming it as its parent.
class SrRoles : public srtest::ParsersReady {
  protected:
    void SetUp() override {
        ParsersReady::SetUp();
        // A skip or a fatal failure only ends the base class's function, so control comes back
        // here. Without this check the panel would be added to a setup that was not completed.
        if (IsSkipped() || HasFatalFailure()) return;
        srtest::addContainer(
            makeWidget("panel", R"({"aria-role":"panel","aria-label":"Options"})"));
        // The context is a global that the controller's reset is not relied on to clear.
        forgetReadingContext();
    }
    void TearDown() override {
        forgetReadingContext();
        ParsersReady::TearDown();
    }
    static std::string readout(AccessibleWidget* w) { return srtest::readoutOf(w); }
};

// Reading progress depends on the role. An EBOK needs a location in its custom data as well as
// percentFinished in its accessibility data: 42.7 is read as "42 percent read", and the PDOC
// without a location has no progress. A bookinfo gets by without a location. Tags that are not
// strings, such as the 5, are left out.
TEST_F(SrRoles, EachApplicationRoleInItsOwnWords) {
    struct Case {
        const char* a11y;
        const char* custom;  // null: the widget has no custom data
        bool enabled;
        // "Options|" in front shows that the role reads its parent, as the network and the toggle
        // button do. The paired device, the crumb toggle and the cover image name the same parent
        // but do not read it.
        std::string expected;
    } cases[] = {
        // common
        {R"({"aria-role":"treeitem","aria-label":"Books","aria-expanded":true,"actionMap":{"tap":"tap"}})",
         "{}", true, "Books, tree item|expanded true|double tap to toggle true"},
        {R"({"aria-role":"treeitem","aria-label":"Books"})", nullptr, true, ""},
        {R"({"aria-role":"checkbox","aria-label":"Wi-Fi","actionMap":{"tap":"tap"}})", "{}", true,
         "Wi-Fi, check box|checked false|" + kPause + "double tap to set false"},
        // system widgets
        {R"({"aria-role":"wifi-scan-item","aria-label":"Home","selected":true,"secure":false,"signal":3,"actionMap":{"tap":"join"},"parent":"panel"})",
         nullptr, true,
         "Options|Home, network|connected true|secure false|signal 3|double tap to join, "
         "connected true"},
        {R"({"aria-role":"wifi-scan-item","aria-label":"Home","actionMap":{"tap":"join"}})",
         nullptr, false, "disabled|Home, network|connected false|secure false|signal 0"},
        {R"({"aria-role":"wifi-scan-item","actionMap":{"tap":"join"}})", nullptr, true,
         "w, network|connected false|secure false|signal 0|double tap to join, connected false"},
        {R"({"aria-role":"bt-paired-item","aria-label":"Headset","parent":"panel","actionMap":{"tap":"use"}})",
         nullptr, true, "Headset, paired device|in use false|double tap to use, in use false"},
        {R"({"aria-role":"search-result-item","icon":"book","primaryText":"Dune","actionMap":{"tap":"open"}})",
         nullptr, true, "book icon|Dune|" + kPause + "double tap to open result"},
        // home application
        {R"({"aria-role":"EBOK","content-location":"device","percentFinished":42.7,"actionMap":{"tap":"open"}})",
         R"({"display_text_primary":"Dune","display_text_secondary":"Herbert","tags_text":["New",5,"Sample"],"corvane_content":"Synced","location":12})",
         true,
         "Dune|Herbert|New|Sample|Synced|stored device|42 percent read|" + kPause +
             "double tap to open"},
        {R"({"aria-role":"PDOC","percentFinished":42})", R"({"display_text_primary":"Notes"})",
         true, "Notes"},
        // the progress is read from the accessibility data, never from the custom data
        {R"({"aria-role":"EBOK"})",
         R"({"display_text_primary":"Dune","location":3,"percentFinished":42})", true, "Dune"},
        {R"({"aria-role":"EBOK"})", nullptr, true, ""},
        {R"({"aria-role":"MAGZ","content-location":"cloud"})",
         R"({"display_text_primary":"Times","corvane_content":"Synced"})", true,
         "Times|stored cloud"},
        {R"({"aria-role":"collection","actionMap":{"tap":"open"}})",
         R"({"display_text_primary":"Favourites"})", false, "disabled|Favourites"},
        {R"({"aria-role":"crumbToggle","aria-label":"Books","aria-description":"filter","parent":"panel"})",
         R"({"is_selected":true})", true, "Books filter, on true|filter"},
        {R"({"aria-role":"CheckableContentCell","aria-checked":true})",
         R"({"display_text_primary":"Dune"})", true, "Dune|checked true"},
        {R"({"aria-role":"bookinfo","aria-label":"Dune","percentFinished":10})",
         R"({"tags_text":["New"]})", true, "Dune|New|10 percent read"},
        {R"({"aria-role":"bookinfo","aria-label":"Dune"})",
         R"({"tags_text":["New"],"percentFinished":10})", true, "Dune|New"},
        {R"({"aria-role":"CARD_IMAGE","aria-label":"Cover","content-location":"cloud","parent":"panel"})",
         nullptr, true, "Cover|stored cloud"},
        {R"({"aria-role":"Entry:Item:OOBE","actionMap":{"tap":"open"}})",
         R"({"display_text_primary":"Get started"})", true,
         "Get started|" + kPause + "double tap to open"},
        // settings application
        {R"({"aria-role":"toggleButton","aria-label":"Airplane mode","aria-description":"off","parent":"panel","actionMap":{"tap":"flip"}})",
         R"({"toggle_button_text":"Off"})", true,
         "Options|Airplane mode|Off|off|" + kPause + "double tap to switch"},
        {R"({"aria-role":"checkboxNodeItem","aria-label":"Sync"})", R"({"is_selected":true})", true,
         "Sync|ticked true"},
        {R"({"aria-role":"radioNodeItem","aria-label":"Large","aria-description":"font"})", "{}",
         true, "Large|font|chosen false"},
        {R"({"aria-role":"linkItem","aria-description":"opens page"})",
         R"({"underlined_text":"Privacy"})", true, "Privacy|opens page"},
        // keyboard
        {R"({"aria-role":"key","aria-label":"shift","state":"on"})", nullptr, true, "Shift on"},
    };
    for (const Case& c : cases) {
        AccessibleWidget* w = makeWidget("w", c.a11y);
        w->isEnabled = c.enabled;
        // Otherwise the custom data stays null, which leaves the tree item and the EBOK with an
        // empty readout.
        if (c.custom) w->customData = cJSON_Parse(c.custom);
        EXPECT_EQ(readout(w), c.expected) << c.a11y;
        freeAccessibleWidget(w);
        // The first network case stores the panel in the context. Kept there, it would remove
        // "Options" from the toggle button's case later in the table.
        forgetReadingContext();
    }
}

// Containers and readable widgets are kept apart: the panel has no parser of its own to be found,
// but it is known as a container.
TEST_F(SrRoles, TablesAndReadingContext) {
    AccessibleWidget* button =
        makeWidget("ok", R"({"aria-role":"button","aria-label":"OK","parent":"panel"})");
    srtest::addAccessible(button);
    EXPECT_NE(getParserForWidget(button), nullptr);
    EXPECT_EQ(getParserForWidget(getWidgetByName("panel")), nullptr);
    EXPECT_TRUE(isContainerWidget(getWidgetByName("panel")));

    EXPECT_EQ(readout(button), "Options|OK, button");
    // The readout above must have set the context, and the string comparison needs a name.
    ASSERT_NE(wContext.name, nullptr);
    EXPECT_STREQ(wContext.name, "panel");
    // The panel is already the current context, so it is not due again. Null, for a widget without
    // a parent, is answered with 0 as well.
    EXPECT_EQ(shouldParseParentWidget(getWidgetByName("panel")), 0);
    EXPECT_EQ(shouldParseParentWidget(nullptr), 0);

    // A parent name that matches nothing leaves the reading context alone.
    AccessibleWidget* orphan =
        makeWidget("x", R"({"aria-role":"button","aria-label":"X","parent":"nowhere"})");
    EXPECT_EQ(readout(orphan), "X, button");
    EXPECT_STREQ(wContext.name, "panel");
    // The orphan was never given to the controller, so it is freed here, unlike the button.
    freeAccessibleWidget(orphan);

    // Registering again replaces the parser table; the action table reports it is in place.
    syslogcap::clear();
    // SetUp has registered the parsers once already, so this is the second registration.
    registerWidgetParsers();
    EXPECT_TRUE(logHas("populateActionTable:Already populated"));
    // The lookup has to work after the replacement too, for a widget created before it.
    EXPECT_NE(getWidgetInfo(button), nullptr);
}

// The map has an entry for each of the 13 action names used here, so a number is supported exactly
// when the action table gives it a name. The last entry is an object with a filled actionId, which
// counts as much as a plain string.
TEST_F(SrRoles, ActionTableNamesTheGestureNumbers) {
    AccessibleWidget* w = makeWidget(
        "w",
        R"({"aria-role":"button","actionMap":{"east":"e","west":"w","tap":"t","hold":"h","tapWest":"a","tapEast":"b","tap2":"c","tap2West":"d","tap2East":"f","tap2North":"g","tap2South":"i","tapNorth":"j","tapSouth":{"actionId":"k"}}})");
    // The loop goes one step past each end of the table, so -1 and 16 have to be refused and not
    // looked up.
    for (int number = -1; number <= 16; ++number) {
        // Of the 16 numbers from 0 to 15, 4, 10 and 11 have no name, which leaves 13, one for each
        // entry of the map.
        bool named = number >= 0 && number <= 15 && number != 4 && number != 10 && number != 11;
        EXPECT_EQ(isActionSupportedOnWidget(w, number), named ? 1 : 0) << number;
    }
    // Without the action table no number can be matched to a name, so even the tap in the map
    // counts as unsupported.
    deregisterWidgetParser();
    EXPECT_EQ(isActionSupportedOnWidget(w, 2), 0);
    // The tables are put back because TearDown deregisters them once more.
    registerWidgetParsers();
    freeAccessibleWidget(w);
}

// An unchanged key says nothing, and neither does a network whose label and selection change. The
// key's damage phrase keeps the label as it is written, "shift on", while its full readout takes
// "Shift" from the catalogue.
TEST_F(SrRoles, DamageReadoutsByRole) {
    struct Case {
        const char* before;
        const char* after;
        std::vector<std::string> spoken;  // before the marker
    } cases[] = {
        {R"({"aria-role":"key","aria-label":"shift","state":"off"})",
         R"({"aria-role":"key","aria-label":"shift","state":"on"})",
         {"shift on"}},
        {R"({"aria-role":"key","aria-label":"shift","state":"on"})",
         R"({"aria-role":"key","aria-label":"shift","state":"on"})",
         {}},
        {R"({"aria-role":"wifi-scan-item","aria-label":"Home"})",
         R"({"aria-role":"wifi-scan-item","aria-label":"Cafe","selected":true})",
         {}},
        {R"({"aria-role":"textbox","aria-label":"Name"})",
         R"({"aria-role":"textbox","aria-label":"Name","aria-editing":true})",
         {"now editing"}},
        {R"({"aria-role":"treeitem","aria-label":"Books"})",
         R"({"aria-role":"treeitem","aria-label":"Books","aria-expanded":true})",
         {"expanded true"}},
    };
    for (const Case& c : cases) {
        srtest::EventRecorder speech(srtest::kHostService, "playSnippet");
        AccessibleWidget* old = makeWidget("d", c.before);
        AccessibleWidget* now = makeWidget("d", c.after);
        old->customData = cJSON_CreateObject();
        now->customData = cJSON_CreateObject();
        widgetDamageHandler(now, old);
        // Silence cannot be waited for. A text sent after the handler gives the recorder something
        // to wait for even when nothing is expected, and whatever the handler said must stand
        // before it.
        readText("marker");
        auto expected = c.spoken;
        expected.push_back("marker");
        EXPECT_EQ(speech.spokenTexts(expected.size()), expected) << c.after;
        freeAccessibleWidget(old);
        freeAccessibleWidget(now);
        forgetReadingContext();
    }
    // Without a character there is no phrase, and null comes back instead of an empty text.
    EXPECT_EQ(typedCharacterPhrase(nullptr), nullptr);
    EXPECT_EQ(deletedCharacterPhrase(nullptr), nullptr);
}

// The character is spoken like in any text box, but it must not appear in the log, where it would
// reveal the password bit by bit.
TEST_F(SrRoles, PasswordCharactersAreSpokenButNotLogged) {
    srtest::EventRecorder speech(srtest::kHostService, "playSnippet");
    AccessibleWidget* old = makeWidget("p", R"({"aria-role":"password"})");
    AccessibleWidget* now = makeWidget("p", R"({"aria-role":"password"})");
    old->value = strdup("se");
    now->value = strdup("sec");
    // Only lines written by the damage handler may count. The host's log mask includes the first
    // debug level, so its messages at that level are captured too.
    syslogcap::clear();
    widgetDamageHandler(now, old);
    // Waiting for the speech also makes sure that the request has been made before the log is
    // searched.
    EXPECT_EQ(speech.spokenTexts(1), std::vector<std::string>{"c typed"});
    EXPECT_FALSE(logHas("c typed"));
    freeAccessibleWidget(old);
    freeAccessibleWidget(now);
}

// The controller holds two widgets that differ in visibility, and the listing must leave out the
// hidden one entirely.
TEST_F(SrRoles, DebugListingShowsEachVisibleWidgetWithItsData) {
    srtest::addAccessible(makeWidget("ok", R"({"aria-role":"button","aria-label":"OK"})"));
    AccessibleWidget* hidden = makeWidget("gone", R"({"aria-role":"button","aria-label":"Gone"})");
    // makeWidget creates visible widgets, so this one is hidden by hand before it is added.
    hidden->isVisible = 0;
    srtest::addAccessible(hidden);
    syslogcap::clear();
    EXPECT_EQ(printDebugInfo(), 0);
    // The rectangle is the default of makeWidget, and the value prints as null because no text was
    // set.
    EXPECT_TRUE(logHas("Name=ok:(0,0,10,10) value=(null)"));
    EXPECT_TRUE(logHas(R"(a11yData = {"aria-role":"button","aria-label":"OK"})"));
    EXPECT_FALSE(logHas("Name=gone"));
    // The name check alone would miss accessibility data printed without its name line, so the
    // label is searched for as well.
    EXPECT_FALSE(logHas("Gone"));
}

}  // namespace
