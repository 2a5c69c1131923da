// Role parsers of the system widgets (networks, paired devices, search), the home application's
// items and the settings application's rows, and the registration of their rows.
#include <initializer_list>

#include "readout_internal.h"

namespace srw {
namespace {

// Only JSON true counts. A missing key, the number 1 or the text "true" all read as false, and the
// readout then announces the off state. The same holds for a11yFlag.
bool customFlag(const AccessibleWidget* w, const char* key) {
    return cJSON_IsTrue(customItem(w, key));
}

bool a11yFlag(const AccessibleWidget* w, const char* key) {
    return cJSON_IsTrue(a11yItem(w, key));
}

// The system widgets.

void wifiScanItemParser(AccessibleWidget* w, AccessibleWidget*, GList** list) {
    // The order of the two tests matters: the role phrase is added only once the widget has passed
    // its check, and without that phrase nothing else is read out.
    if (!checkWidget(w, "wifiScanItemParser") ||
        !addRolePhrase(w, "system", "widget.label.wifinetwork.role", list))
        return;
    // Phrases are spoken in the order they enter the list, so moving one of these lines changes
    // the readout. appendText takes over each text, so nothing is freed here.
    appendText(list, fmtState("system", "widget.wifinetwork.selected", a11yFlag(w, "selected")));
    appendText(list, fmtState("system", "widget.wifinetwork.secure", a11yFlag(w, "secure")));
    const cJSON* signal = a11yItem(w, "signal");
    // A missing or non-numeric signal is read out as 0 instead of being left out.
    appendText(list, formatMessage("system", "widget.wifinetwork.signal",
                                   cJSON_IsNumber(signal) ? signal->valueint : 0));
    parseParentWidget(w, list);
    inlineActions(w, "system", "widget.wifinetwork.%s", stateWord(a11yFlag(w, "selected")), false,
                  list);
}

// Follows the network row with its role, selected state and actions, but adds no parent text.
void btPairedItemParser(AccessibleWidget* w, AccessibleWidget*, GList** list) {
    if (!checkWidget(w, "btPairedItemParser") ||
        !addRolePhrase(w, "system", "widget.label.btpaired.role", list))
        return;
    appendText(list, fmtState("system", "widget.btpaired.selected", a11yFlag(w, "selected")));
    inlineActions(w, "system", "widget.btpaired.%s", stateWord(a11yFlag(w, "selected")), false,
                  list);
}

// Starts with the icon type instead of a role phrase. The primary and secondary texts share one
// message key and differ only in order.
void searchResultItemParser(AccessibleWidget* w, AccessibleWidget*, GList** list) {
    if (!checkWidget(w, "searchResultItemParser")) return;
    appendText(list, fmtText("system", "widget.searchresult.icontype", a11yText(w, "icon")));
    for (const char* key : {"primaryText", "secondaryText"})
        appendText(list, fmtText("system", "widget.searchresult.text.selected", a11yText(w, key)));
    parseParentWidget(w, list);
    parseWidgetActionList(w, "system", "widget.searchresult.%s", list);
}

void searchHistoryItemParser(AccessibleWidget* w, AccessibleWidget*, GList** list) {
    // The shared helper does the whole readout from the message keys passed in.
    rolePhraseParentActions(w, "searchHistoryItemParser", "system",
                            "widget.label.searchhistory.role", "widget.searchhistory.%s", list);
}

// The home application's items; their texts come from the custom data.

void parseHomeItemDisplayText(const AccessibleWidget* w, GList** list) {
    // The keys are looked up exactly as spelled here, "quarternary" included, so correcting the
    // spelling would lose that text.
    for (const char* key : {"display_text_primary", "display_text_secondary",
                            "display_text_tertiary", "display_text_quarternary"})
        add(list, customText(w, key));
}

void parseHomeItemBadgeInfo(const AccessibleWidget* w, GList** list) {
    const cJSON* tag = nullptr;
    // A missing "tags_text" is fine, since the loop macro accepts null and runs zero times. The
    // macro evaluates its array argument more than once, so that argument must stay a plain
    // lookup.
    cJSON_ArrayForEach(tag, customItem(w, "tags_text")) {
        if (cJSON_IsString(tag)) add(list, tag->valuestring);
    }
}

void parseCorvaneInfo(const AccessibleWidget* w, GList** list) {
    add(list, customText(w, "corvane_content"));
}

void parseDownloadedState(const AccessibleWidget* w, GList** list) {
    // Unlike the display texts, the content location is taken from the accessibility data.
    appendText(list, fmtText("home", "widget.downloaded.status", a11yText(w, "content-location")));
}

void parseReadingProgress(const AccessibleWidget* w, GList** list) {
    // Without a numeric "percentFinished" no progress is announced. valueint drops the fraction,
    // so 42.7 is passed on as 42.
    const cJSON* percent = a11yItem(w, "percentFinished");
    if (cJSON_IsNumber(percent))
        appendText(list, formatMessage("home", "widget.book.readingprogress", percent->valueint));
}

// supported, then enabled-actions of the home items.
void homeItemActions(const AccessibleWidget* w, GList** list) {
    // The result of this call is not used, so the action list below is requested either way.
    parseWidgetIfSupported(w, list);
    parseWidgetActionListIfEnabled(w, "home", "widget.home.item.%s", list);
}

void ebookParser(AccessibleWidget* w, AccessibleWidget*, GList** list) {
    if (!checkWidget(w, "ebookParser", true)) return;
    parseHomeItemDisplayText(w, list);
    parseHomeItemBadgeInfo(w, list);
    parseCorvaneInfo(w, list);
    parseDownloadedState(w, list);
    // The custom data's "location" only decides whether progress is read; the percentage itself
    // comes from the accessibility data. A book without a location therefore stays silent about
    // progress even if it has a percentage.
    if (customItem(w, "location")) parseReadingProgress(w, list);
    parseParentWidget(w, list);
    homeItemActions(w, list);
}

// Reads like a book, but without the "corvane_content" text and the reading progress.
void periodicalParser(AccessibleWidget* w, AccessibleWidget*, GList** list) {
    if (!checkWidget(w, "periodicalParser", true)) return;
    parseHomeItemDisplayText(w, list);
    parseHomeItemBadgeInfo(w, list);
    parseDownloadedState(w, list);
    parseParentWidget(w, list);
    homeItemActions(w, list);
}

void collectionParser(AccessibleWidget* w, AccessibleWidget*, GList** list) {
    if (!checkWidget(w, "collectionParser", true)) return;
    parseHomeItemDisplayText(w, list);
    parseHomeItemBadgeInfo(w, list);
    parseParentWidget(w, list);
    // Collections call the plain action list and not homeItemActions, so parseWidgetIfSupported
    // has no part in their readout.
    parseWidgetActionList(w, "home", "widget.home.item.%s", list);
}

void crumbToggleParser(AccessibleWidget* w, AccessibleWidget*, GList** list) {
    if (!checkWidget(w, "crumbToggleParser", true)) return;
    const char* label = getLabelFromWidget(w);
    // A toggle without a label is left out completely: its state, description and action hints are
    // skipped too, as the status phrase is built around the label.
    if (!label) return;
    appendText(list, fmtTexts("home", "widget.crumb.toggle.status", label,
                              stateWord(customFlag(w, "is_selected"))));
    add(list, a11yText(w, "aria-description"));
    parseWidgetActionList(w, "home", "widget.crumb.toggle.%s", list);
}

void checkableContentCellParser(AccessibleWidget* w, AccessibleWidget*, GList** list) {
    if (!checkWidget(w, "checkableContentCellParser", true)) return;
    parseHomeItemDisplayText(w, list);
    // The checked state comes from "aria-checked" in the accessibility data, unlike the crumb
    // toggle, which reads "is_selected" from the custom data.
    appendText(list, fmtState("home", "widget.checkable.contentcell.checked",
                              a11yFlag(w, "aria-checked")));
    parseParentWidget(w, list);
    parseWidgetActionList(w, "home", "widget.home.item.%s", list);
}

void bookInfoParser(AccessibleWidget* w, AccessibleWidget*, GList** list) {
    if (!checkWidget(w, "bookInfoParser", true)) return;
    add(list, getLabelFromWidget(w));
    parseHomeItemBadgeInfo(w, list);
    // Progress is requested here without the "location" condition that ebookParser applies. No
    // action list follows, only the supported check at the end.
    parseReadingProgress(w, list);
    parseParentWidget(w, list);
    parseWidgetIfSupported(w, list);
}

void cardImageParser(AccessibleWidget* w, AccessibleWidget*, GList** list) {
    if (!checkWidget(w, "cardImageParser")) return;
    // Takes its text from getWidgetLabel, where the other labelled items here use
    // getLabelFromWidget, and adds no parent text.
    add(list, getWidgetLabel(w));
    parseDownloadedState(w, list);
    homeItemActions(w, list);
}

void appParser(AccessibleWidget* w, AccessibleWidget*, GList** list) {
    if (!checkWidget(w, "appParser", true)) return;
    parseHomeItemDisplayText(w, list);
    parseParentWidget(w, list);
    parseWidgetActionList(w, "home", "widget.home.item.%s", list);
}

// The settings application's rows: L, then what the row adds, then parent and action hints.

void settingsTail(AccessibleWidget* w, const char* pattern, GList** list) {
    parseParentWidget(w, list);
    parseWidgetActionList(w, "settings", pattern, list);
}

void defaultNodeItemParser(AccessibleWidget* w, AccessibleWidget*, GList** list) {
    if (!checkWidget(w, "defaultNodeItemParser")) return;
    add(list, getLabelFromWidget(w));
    // The description follows the label, so a listener hears what the row is called before the
    // longer explanation.
    add(list, a11yText(w, "aria-description"));
    settingsTail(w, "widget.settings.item.%s", list);
}

void toggleNodeItemParser(AccessibleWidget* w, AccessibleWidget*, GList** list) {
    if (!checkWidget(w, "toggleNodeItemParser", true)) return;
    add(list, getLabelFromWidget(w));
    // The state is spoken as the button's own text from the custom data, so no on or off phrase is
    // formatted as for the checkbox and radio rows.
    add(list, customText(w, "toggle_button_text"));
    add(list, a11yText(w, "aria-description"));
    settingsTail(w, "widget.settings.toggleNodeItem.%s", list);
}

void checkboxNodeItemParser(AccessibleWidget* w, AccessibleWidget*, GList** list) {
    if (!checkWidget(w, "checkboxNodeItemParser", true)) return;
    add(list, getLabelFromWidget(w));
    // The checkbox announces its status before the description, whereas radioNodeItemParser puts
    // it after. Keep this in mind before merging the two.
    appendText(list, fmtState("settings", "widget.settings.checkbox.status",
                              customFlag(w, "is_selected")));
    add(list, a11yText(w, "aria-description"));
    settingsTail(w, "widget.settings.checkboxNodeItem.%s", list);
}

void radioNodeItemParser(AccessibleWidget* w, AccessibleWidget*, GList** list) {
    if (!checkWidget(w, "radioNodeItemParser", true)) return;
    add(list, getLabelFromWidget(w));
    add(list, a11yText(w, "aria-description"));
    appendText(list,
               fmtState("settings", "widget.settings.radio.status", customFlag(w, "is_selected")));
    settingsTail(w, "widget.settings.radioNodeItem.%s", list);
}

void linkItemParser(AccessibleWidget* w, AccessibleWidget*, GList** list) {
    if (!checkWidget(w, "linkItemParser", true)) return;
    // The underlined text stands in for the label, which this row does not read.
    add(list, customText(w, "underlined_text"));
    add(list, a11yText(w, "aria-description"));
    settingsTail(w, "widget.settings.linkItem.%s", list);
}

}  // namespace
}  // namespace srw

extern "C" {

// Ties each role text to its parser. A widget role that is to use one of the parsers above needs a
// row in one of these three functions.
void registerSystemWidgetsParser(void) {
    srw::registerRole("wifi-scan-item", 1, 1, srw::wifiScanItemParser);
    srw::registerRole("bt-paired-item", 1, 1, srw::btPairedItemParser);
    srw::registerRole("search-result-item", 1, 1, srw::searchResultItemParser);
    srw::registerRole("search-history-item", 1, 1, srw::searchHistoryItemParser);
}

void registerHomeApplicationParser(void) {
    using srw::registerRole;
    // Roles in one loop share a parser and so read out alike. A role that needs different phrases
    // has to leave the loop and get its own parser.
    for (const char* role : {"EBOK", "AUDI", "EBSP", "PDOC", "PSNL"})
        registerRole(role, 1, 1, srw::ebookParser);
    for (const char* role : {"NWPR", "FEED", "MAGZ"})
        registerRole(role, 1, 1, srw::periodicalParser);
    for (const char* role :
         {"collection", "Entry:Item:CXJ", "Entry:Item:CXM", "Entry:Item:CXJR", "Entry:Item:CXMR"})
        registerRole(role, 1, 1, srw::collectionParser);
    registerRole("crumbToggle", 1, 1, srw::crumbToggleParser);
    registerRole("CheckableContentCell", 1, 1, srw::checkableContentCellParser);
    registerRole("bookinfo", 1, 1, srw::bookInfoParser);
    registerRole("CARD_IMAGE", 1, 1, srw::cardImageParser);
    // These entries go to appParser, though their names begin like the "Entry:Item:" roles that
    // collectionParser handles, so the prefix alone does not decide the readout.
    for (const char* role :
         {"Entry:Item:Lexmint", "Entry:Item:OOBE", "Entry:Item:Plavory", "Entry:Item:Feedback"})
        registerRole(role, 1, 1, srw::appParser);
}

void registerSettingsApplicationParser(void) {
    using srw::registerRole;
    registerRole("defaultNodeItem", 1, 1, srw::defaultNodeItemParser);
    // Both roles use the "toggleNodeItem" hint pattern, because the pattern is fixed inside the
    // parser and not derived from the role.
    for (const char* role : {"toggleNodeItem", "toggleButton"})
        registerRole(role, 1, 1, srw::toggleNodeItemParser);
    registerRole("checkboxNodeItem", 1, 1, srw::checkboxNodeItemParser);
    registerRole("radioNodeItem", 1, 1, srw::radioNodeItemParser);
    registerRole("linkItem", 1, 1, srw::linkItemParser);
}

}  // extern "C"
