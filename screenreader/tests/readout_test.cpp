// Readouts by role, with the reading context that keeps a panel from being read twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>

#include "sr_test_host.h"
#include "srreadout.h"
#include "srspeech.h"

namespace {

using srtest::makeWidget;

// The fixture adds nothing to the setup of ParsersReady, so each test starts with an empty
// controller, registered parsers and the English test catalogues. The expected words below are
// therefore texts of those catalogues: changing an entry in sr_test_host.cpp changes the
// expectations here.
class SrReadout : public srtest::ParsersReady {
  protected:
    // A bar in an expected text separates two entries of the readout list, while a comma belongs
    // to a catalogue text such as "{0}, button".
    static std::string readout(AccessibleWidget* w) { return srtest::readoutOf(w); }
};

// The label goes into the role's catalogue text, so "OK" and "{0}, button" give "OK, button". A
// disabled button starts with "disabled" and loses its tap hint, and a radio button that is
// already selected has no hint either. Without a label the widget's name is read: the link named
// "w" becomes "w, link".
TEST_F(SrReadout, EachRoleInItsOwnWords) {
    // The pause is an entry of its own in the list, which is why a bar stands between it and the
    // hint.
    const std::string pause = "<break time=\"1s\"/>";
    struct Case {
        const char* a11y;
        bool enabled;
        std::string expected;
    } cases[] = {
        {R"({"aria-role":"button","aria-label":"OK","actionMap":{"tap":"tap"}})", true,
         "OK, button|" + pause + "double tap to activate"},
        {R"({"aria-role":"button","aria-label":"OK","actionMap":{"tap":"tap"}})", false,
         "disabled|OK, button"},
        {R"({"aria-role":"radioButton","aria-label":"Big","aria-selected":true,"actionMap":{"tap":"tap"}})",
         true, "Big, radio button|selected true"},
        {R"({"aria-role":"radioButton","aria-label":"Big","actionMap":{"tap":"tap"}})", true,
         "Big, radio button|selected false|" + pause + "double tap to select"},
        {R"({"aria-role":"checkbox","aria-label":"Wi-Fi","aria-selected":true})", true,
         "Wi-Fi, check box|checked true"},
        {R"({"aria-role":"textbox","aria-label":"Name","aria-editing":true,"actionMap":{"tap":"x"}})",
         true, "Name|edit box|editing"},
        {R"({"aria-role":"password","aria-label":"pw"})", true,
         "<say-as interpret-as=\"characters\">pw</say-as>|password"},
        {R"({"aria-role":"image","aria-label":"Cover"})", true, "Cover|image"},
        {R"({"aria-role":"Fallback","aria-label":"Screen"})", true, "Screen"},
        {R"({"aria-role":"link"})", true, "w, link"},
    };
    for (const Case& c : cases) {
        AccessibleWidget* w = makeWidget("w", c.a11y);
        // makeWidget creates enabled widgets, so the disabled case has to be set afterwards.
        w->isEnabled = c.enabled;
        // Some roles give an empty readout when the custom data is null, so each widget gets at
        // least an empty object.
        w->customData = cJSON_CreateObject();
        EXPECT_EQ(readout(w), c.expected) << c.a11y;
        freeAccessibleWidget(w);
    }
}

// Labels, descriptions and values come from the application: spoken as they read, they never
// become markup beside the screen reader's own SSML.
TEST_F(SrReadout, TextsOfOtherProgramsNeverBecomeMarkup) {
    // Inside the raw string the backslashes stay in the text and serve as JSON escapes. Parsing
    // the accessibility data removes them, so the expected text below has &quot; and no backslash.
    const std::string audio = R"(<audio src=\"http://example.com/a.mp3\"/>)";
    const std::string escaped = "&lt;audio src=&quot;http://example.com/a.mp3&quot;/&gt;";
    // An empty expected text means that the exact readout is not compared; the drop-down case only
    // has to be free of the audio element.
    struct Case {
        std::string a11y;
        const char* custom;
        std::string expected;
    } cases[] = {
        {R"({"aria-role":"button","aria-label":")" + audio + R"("})", nullptr,
         escaped + ", button"},
        {R"({"aria-role":"image","aria-label":")" + audio + R"("})", nullptr, escaped + "|image"},
        {R"({"aria-role":"Fallback","aria-label":")" + audio + R"("})", nullptr, escaped},
        {R"({"aria-role":"password","aria-label":")" + audio + R"("})", nullptr,
         "<say-as interpret-as=\"characters\">" + escaped + "</say-as>|password"},
        {R"({"aria-role":"dropDown","aria-label":"Size","dropDownSelected":")" + audio + R"("})",
         nullptr, ""},
        {R"({"aria-role":"EBOK"})", R"({"display_text_primary":"<audio src='x'/>"})",
         "&lt;audio src=&apos;x&apos;/&gt;"},
    };
    for (const Case& c : cases) {
        // The recorder has to subscribe before the handler speaks, and a new one per case keeps
        // the phrases of earlier cases out of the count.
        srtest::EventRecorder speech(srtest::kHostService, "playSnippet");
        AccessibleWidget* w = makeWidget("w", c.a11y.c_str());
        w->customData = cJSON_Parse(c.custom ? c.custom : "{}");
        const std::string text = readout(w);
        if (!c.expected.empty()) {
            EXPECT_EQ(text, c.expected) << c.a11y;
        }
        // The search is for the audio element and not for every angle bracket, because a password
        // readout contains the screen reader's own say-as element.
        EXPECT_EQ(text.find("<audio"), std::string::npos) << text;
        widgetPropertyHandler(w);
        // One speech request per phrase of the readout.
        const size_t phrases = 1 + std::count(text.begin(), text.end(), '|');
        // The result holds every request that arrived, not just the number waited for, so the size
        // check also catches a phrase too many. The image case has one bar and expects two
        // requests.
        const std::vector<std::string> spoken = speech.spokenTexts(phrases);
        EXPECT_EQ(spoken.size(), phrases) << c.a11y;
        for (const std::string& text : spoken)
            EXPECT_EQ(text.find("<audio"), std::string::npos) << text;
        freeAccessibleWidget(w);
    }
    // Typed characters of a text box.
    srtest::EventRecorder speech(srtest::kHostService, "playSnippet");
    // Both widgets have the same name, as two states of one text box. makeWidget leaves the value
    // null, so the texts are set by hand.
    AccessibleWidget* old = makeWidget("t", R"({"aria-role":"textbox"})");
    AccessibleWidget* now = makeWidget("t", R"({"aria-role":"textbox"})");
    old->value = strdup("a");
    now->value = strdup("a<audio/>");
    // The new state comes first and the old one second. The eight added characters are spoken as
    // one phrase, escaped before they go into "{0} typed".
    widgetDamageHandler(now, old);
    EXPECT_EQ(speech.spokenTexts(1), std::vector<std::string>{"&lt;audio/&gt; typed"});
    freeAccessibleWidget(old);
    freeAccessibleWidget(now);
}

// A panel's label is read when the reading enters the panel and is left out while it stays there.
// The position in a list belongs to the widget itself and is read each time.
TEST_F(SrReadout, PanelIsReadOnceAndListPositionEveryTime) {
    // The "parent" member of a widget holds only a name, so the container has to be with the
    // controller before a child is read.
    srtest::addContainer(makeWidget("panel", R"({"aria-role":"panel","aria-label":"Options"})"));
    AccessibleWidget* ok =
        makeWidget("ok", R"({"aria-role":"button","aria-label":"OK","parent":"panel"})");
    AccessibleWidget* cancel =
        makeWidget("cancel", R"({"aria-role":"button","aria-label":"Cancel","parent":"panel"})");
    // From here the controller holds the widgets, so the test does not free them; the reset in
    // TearDown clears them.
    srtest::addAccessible(ok);
    srtest::addAccessible(cancel);
    // The order of these two readings matters: the first one stores the panel in the reading
    // context, and the second finds it there.
    EXPECT_EQ(readout(ok), "Options|OK, button");
    EXPECT_EQ(readout(cancel), "Cancel, button");

    srtest::addContainer(makeWidget("list", R"({"aria-role":"listContainer","aria-setsize":3})"));
    AccessibleWidget* first = makeWidget(
        "a", R"({"aria-role":"label","aria-label":"Alpha","parent":"list","aria-posinset":1})");
    AccessibleWidget* second = makeWidget(
        "b", R"({"aria-role":"label","aria-label":"Beta","parent":"list","aria-posinset":2})");
    srtest::addAccessible(first);
    srtest::addAccessible(second);
    // The first number is the widget's aria-posinset and the second the container's aria-setsize.
    // This list has no label, so nothing precedes "Alpha".
    EXPECT_EQ(readout(first), "Alpha|1 of 3");
    EXPECT_EQ(readout(second), "Beta|2 of 3");
}

TEST_F(SrReadout, ActionsSupportedByTheActionMap) {
    // An action can be a string or an object with an actionId. The hold entry has an empty id, so
    // it makes neither 3 nor 4 a supported number, while the tap entry answers to 2.
    AccessibleWidget* w =
        makeWidget("w", R"({"aria-role":"button","actionMap":{"tap":"t","hold":{"actionId":""}}})");
    EXPECT_EQ(isActionSupportedOnWidget(w, 2), 1);
    EXPECT_EQ(isActionSupportedOnWidget(w, 3), 0);
    EXPECT_EQ(isActionSupportedOnWidget(w, 4), 0);
    freeAccessibleWidget(w);
}

// Text added or removed at the end is spoken alone when the rest is unchanged, as in "ab" to
// "abc". A replaced text is spoken whole, old before new, and so is the removal of two characters
// at once: "abcd" to "ab" gives "abcd deleted" and "ab typed". A space and an accented letter are
// looked up in the catalogue, and the two UTF-8 bytes of the letter count as one character.
TEST_F(SrReadout, TextBoxDamageSpeaksTypedAndDeletedCharacters) {
    struct Case {
        const char* before;
        const char* after;
        std::vector<std::string> spoken;
    } cases[] = {
        {"ab", "abc", {"c typed"}},
        {"abc", "ab", {"c deleted"}},
        {"abc", "xyz", {"abc deleted", "xyz typed"}},
        {"ab ", "ab", {"space deleted"}},
        {"caf\u00e9", "caf", {"e acute deleted"}},
        {"abcd", "ab", {"abcd deleted", "ab typed"}},
    };
    for (const Case& c : cases) {
        srtest::EventRecorder speech(srtest::kHostService, "playSnippet");
        AccessibleWidget* old = makeWidget("t", R"({"aria-role":"textbox"})");
        AccessibleWidget* now = makeWidget("t", R"({"aria-role":"textbox"})");
        old->value = strdup(c.before);
        now->value = strdup(c.after);
        widgetDamageHandler(now, old);
        // The whole list is compared, so a surplus phrase or a wrong order fails as well as a
        // missing one.
        EXPECT_EQ(speech.spokenTexts(c.spoken.size()), c.spoken) << c.before << "->" << c.after;
        freeAccessibleWidget(old);
        freeAccessibleWidget(now);
    }
}

// The label and the role are equal in both states, so only the status phrase differs: "checked
// false" turns into "checked true".
TEST_F(SrReadout, OnlyTheChangedPhraseOfATabIsSpoken) {
    srtest::EventRecorder speech(srtest::kHostService, "playSnippet");
    AccessibleWidget* old = makeWidget("b", R"({"aria-role":"checkbox","aria-label":"Sync"})");
    AccessibleWidget* now =
        makeWidget("b", R"({"aria-role":"checkbox","aria-label":"Sync","aria-selected":true})");
    old->customData = cJSON_CreateObject();
    now->customData = cJSON_CreateObject();
    widgetDamageHandler(now, old);
    auto spoken = speech.spokenTexts(1);
    // The size is asserted first because the next line reads element 0.
    ASSERT_EQ(spoken.size(), 1u);
    EXPECT_EQ(spoken[0], "checked true");
    freeAccessibleWidget(old);
    freeAccessibleWidget(now);
}

// A tap on the fallback widget goes to the application manager, while a tap on an ordinary widget
// is passed to the window manager as touches at the widget's centre.
TEST_F(SrReadout, GesturesOnWidgets) {
    // The peers take over the service names on the bus, so the property writes of performGesture
    // end in their records.
    srtest::Peer wm("com.vexo33.winmgr");
    wm.recordString("fakeTap");
    srtest::Peer appmgr("com.vexo33.appmgrd");
    appmgr.recordString("start");
    AccessibleWidget* fallback = createFallbackWidget();
    performGesture(2, fallback);
    EXPECT_EQ(appmgr.sets("start").size(), 1u);
    EXPECT_TRUE(wm.sets("fakeTap").empty());
    AccessibleWidget* button =
        makeWidget("ok", R"({"aria-role":"button","actionMap":{"hold":"h"}})", 10, 20, 30, 40);
    // The action map reports only "hold", yet gesture 2 below still produces a tap once the
    // parameters have been updated. The image further down shows the limit: no action map is
    // created for it.
    validateAndUpdate_a11yParams(button);
    performGesture(4, button);
    EXPECT_TRUE(wm.sets("fakeTap").empty());
    performGesture(2, button);
    // The centre is 10 + 30 / 2 = 25 across and 20 + 40 / 2 = 40 down. The pair differs only in
    // its last number, and 1 has to come before 0.
    EXPECT_EQ(wm.sets("fakeTap"), (std::vector<std::string>{"1:25:40:1", "1:25:40:0"}));
    AccessibleWidget* image = makeWidget("i", R"({"aria-role":"image"})");
    validateAndUpdate_a11yParams(image);
    EXPECT_EQ(cJSON_GetObjectItem(image->a11yData, "actionMap"), nullptr);
    for (auto* w : {fallback, button, image}) freeAccessibleWidget(w);
}

}  // namespace
