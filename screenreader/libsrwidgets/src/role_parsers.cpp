// Role parsers of the common widgets, the reader application and the keyboard, and the
// registration of their rows in the parser table.
#include <initializer_list>

#include "readout_internal.h"
#include "srspeech.h"

namespace srw {

// The rows read as: fmt(role key, L); parent; actions(pattern). Shared with the other
// applications' parsers.
void rolePhraseParentActions(AccessibleWidget* w, const char* parser, const char* domain,
                             const char* roleKey, const char* pattern, GList** list) {
    if (!checkWidget(w, parser) || !addRolePhrase(w, domain, roleKey, list)) return;
    parseParentWidget(w, list);
    parseWidgetActionList(w, domain, pattern, list);
}

namespace {

// fmt(role key, L); fmt(state key, state(stateMember)); parent. False when L is missing.
bool roleStateParent(AccessibleWidget* w, const char* roleKey, const char* stateKey,
                     const char* stateMember, GList** list) {
    if (!addRolePhrase(w, "common", roleKey, list)) return false;
    appendText(list, fmtState("common", stateKey, cJSON_IsTrue(a11yItem(w, stateMember))));
    parseParentWidget(w, list);
    return true;
}

void buttonParser(AccessibleWidget* w, AccessibleWidget*, GList** list) {
    rolePhraseParentActions(w, "buttonParser", "common", "widget.label.button.role",
                            "widget.button.%s", list);
}

void checkboxParser(AccessibleWidget* w, AccessibleWidget*, GList** list) {
    if (!checkWidget(w, "checkboxParser", true)) return;
    if (!roleStateParent(w, "widget.label.checkbox.role", "widget.checkbox.status", "aria-selected",
                         list))
        return;
    inlineActions(w, "common", "widget.checkbox.%s",
                  stateWord(cJSON_IsTrue(a11yItem(w, "aria-selected"))), true, list);
}

void radioButtonParser(AccessibleWidget* w, AccessibleWidget*, GList** list) {
    if (!checkWidget(w, "radioButtonParser")) return;
    if (!roleStateParent(w, "widget.label.radiobutton.role", "widget.radiobutton.selected",
                         "aria-selected", list))
        return;
    if (cJSON_IsTrue(a11yItem(w, "aria-selected")))
        parseWidgetIfSupported(w, list);
    else
        parseWidgetActionList(w, "common", "widget.radiobutton.%s", list);
}

void tabParser(AccessibleWidget* w, AccessibleWidget*, GList** list) {
    if (!checkWidget(w, "tabParser")) return;
    if (roleStateParent(w, "widget.label.tab.role", "widget.tab.selected", "aria-selected", list))
        parseWidgetActionList(w, "common", "widget.tab.%s", list);
}

void treeItemParser(AccessibleWidget* w, AccessibleWidget*, GList** list) {
    if (!checkWidget(w, "treeItemParser", true)) return;
    if (!roleStateParent(w, "widget.label.treeitem.role", "widget.treeitem.status", "aria-expanded",
                         list))
        return;
    inlineActions(w, "common", "widget.treeitem.%s",
                  stateWord(cJSON_IsTrue(a11yItem(w, "aria-expanded"))), false, list);
}

void linkParser(AccessibleWidget* w, AccessibleWidget*, GList** list) {
    if (!checkWidget(w, "linkParser") ||
        !addRolePhrase(w, "common", "widget.label.link.role", list))
        return;
    parseDescribedBy(w, list);
    parseParentWidget(w, list);
    parseWidgetActionList(w, "common", "widget.link.%s", list);
}

void editingTail(AccessibleWidget* w, GList** list, bool removeTap) {
    if (cJSON_IsTrue(a11yItem(w, "aria-editing"))) {
        add(list, getMessage("common", "widget.textbox.isEditing"));
        if (removeTap) removeAction(w, "tap");
    } else {
        parseWidgetActionList(w, "common", "widget.textbox.%s", list);
    }
}

void textBoxParser(AccessibleWidget* w, AccessibleWidget*, GList** list) {
    if (!checkWidget(w, "textBoxParser")) return;
    add(list, a11yText(w, "default-text"));
    add(list, parseLabelledBy(w));
    add(list, getWidgetLabel(w));
    add(list, getMessage("common", "widget.label.textbox.role"));
    add(list, a11yText(w, "aria-description"));
    parseParentWidget(w, list);
    editingTail(w, list, true);
}

void passwordFieldParser(AccessibleWidget* w, AccessibleWidget*, GList** list) {
    if (!checkWidget(w, "passwordFieldParser")) return;
    add(list, parseLabelledBy(w));
    int code = 0;
    const char* label = getWidgetLabel(w);
    char* sayAs = label ? getSsmlMsg(SSML_TAG_SAY_AS, &code, label) : nullptr;
    if (sayAs)
        appendText(list, sayAs);
    else
        add(list, label);
    add(list, getMessage("common", "widget.label.password.field.role"));
    parseParentWidget(w, list);
    editingTail(w, list, false);
}

void dropDownParser(AccessibleWidget* w, AccessibleWidget*, GList** list) {
    if (!checkWidget(w, "dropDownParser") ||
        !addRolePhrase(w, "common", "widget.label.dropdown.role", list))
        return;
    appendText(list,
               fmtText("common", "widget.dropdown.selected", a11yText(w, "dropDownSelected")));
    add(list, a11yText(w, "aria-description"));
    parseParentWidget(w, list);
    parseWidgetActionList(w, "common", "widget.dropdown.%s", list);
}

int a11yInt(const AccessibleWidget* w, const char* key) {
    const cJSON* v = a11yItem(w, key);
    return cJSON_IsNumber(v) ? v->valueint : 0;
}

void pageNumberParser(AccessibleWidget* w, AccessibleWidget*, GList** list) {
    if (!checkWidget(w, "pageNumberParser")) return;
    appendText(list, formatMessage("common", "widget.label.pagenumber.role",
                                   a11yInt(w, "currentPageNumber"), a11yInt(w, "totalPageNumber")));
    parseParentWidget(w, list);
    parseWidgetActionList(w, "common", "widget.pagenumber.%s", list);
}

void labelParser(AccessibleWidget* w, AccessibleWidget*, GList** list) {
    if (!w) {
        plog_error("E asr:widget_parser:%s:NULL widget name. %s:%d", "labelParser", "widget.c",
                   __LINE__);
        return;
    }
    const char* label = getLabelFromWidget(w);
    if (!label || !*label) {
        plog_error("E asr:labelParser::Label text is null or empty");
        return;
    }
    add(list, label);
    parseParentWidget(w, list);
    if (w->a11yData) {
        add(list, a11yText(w, "aria-description"));
        parseWidgetIfSupported(w, list);
    }
}

void imageParser(AccessibleWidget* w, AccessibleWidget*, GList** list) {
    if (!checkWidget(w, "imageParser")) return;
    add(list, getWidgetLabel(w));
    add(list, getMessage("common", "widget.label.image.role"));
    parseParentWidget(w, list);
}

void listContainerParser(AccessibleWidget* w, AccessibleWidget* child, GList** list) {
    if (!checkWidget(w, "listContainerParser") || !child) return;
    const cJSON* pos = a11yItem(child, "aria-posinset");
    if (cJSON_IsNumber(pos))
        readOutTextWithContext(child,
                               formatMessage("common", "widget.list.position.info", pos->valueint,
                                             a11yInt(w, "aria-setsize")),
                               list);
    parseParentWidget(w, list);
}

void pageContainerParser(AccessibleWidget* w, AccessibleWidget* child, GList** list) {
    if (!checkWidget(w, "pageContainerParser") || !child) return;
    const char* label = getLabelFromWidget(w);
    int size = a11yInt(w, "aria-setsize");
    if (!label || size <= 0) return;
    UChar* u = CharToUChar(label);
    char* text = u ? formatMessage("common", "widget.page.position.info", u,
                                   a11yInt(child, "aria-posinset"), size)
                   : nullptr;
    free(u);
    readOutTextWithContext(child, text, list);
    parseParentWidget(w, list);
}

void ebookWordParser(AccessibleWidget* w, AccessibleWidget*, GList** list) {
    if (!checkWidget(w, "ebookWordParser")) return;
    add(list, getLabelFromWidget(w));
    parseParentWidget(w, list);
    parseWidgetActionList(w, "reader", "widget.ebook.word.%s", list);
}

void ebookImageParser(AccessibleWidget* w, AccessibleWidget*, GList** list) {
    if (!checkWidget(w, "ebookImageParser")) return;
    add(list, getMessage("reader", "widget.ebook.image.role"));
    parseParentWidget(w, list);
    parseWidgetActionList(w, "reader", "widget.ebook.image.%s", list);
}

void ebookLinkParser(AccessibleWidget* w, AccessibleWidget*, GList** list) {
    rolePhraseParentActions(w, "ebookLinkParser", "reader", "widget.ebook.link.role",
                            "widget.ebook.link.%s", list);
}

void keyBoardParser(AccessibleWidget* w, AccessibleWidget*, GList** list) {
    if (!w) {
        plog_error("E asr:widget_parser:%s:NULL widget name. %s:%d", "keyBoardParser", "widget.c",
                   __LINE__);
        return;
    }
    const char* label = getLabelFromWidget(w);
    if (!label) return;
    const char* key = getMessage("keyboard", label);
    if (!key) key = label;
    if (const char* state = a11yText(w, "state"))
        appendText(list, fmtTexts("keyboard", "widget.key.state", key, state));
    else
        add(list, key);
}

}  // namespace
}  // namespace srw

extern "C" {

void registerCommonParser(void) {
    using srw::registerRole;
    registerRole("button", 1, 1, srw::buttonParser);
    registerRole("checkbox", 1, 1, srw::checkboxParser);
    registerRole("radioButton", 1, 1, srw::radioButtonParser);
    registerRole("link", 1, 1, srw::linkParser);
    registerRole("textbox", 1, 1, srw::textBoxParser);
    registerRole("password", 1, 1, srw::passwordFieldParser);
    registerRole("dropdown", 1, 1, srw::dropDownParser);
    registerRole("pageNumber", 1, 1, srw::pageNumberParser);
    registerRole("label", 1, 1, srw::labelParser);
    registerRole("image", 1, 1, srw::imageParser);
    registerRole("tab", 1, 1, srw::tabParser);
    registerRole("treeitem", 1, 1, srw::treeItemParser);
    registerRole("listContainer", 0, 0, srw::listContainerParser);
    registerRole("pageContainer", 0, 0, srw::pageContainerParser);
    for (const char* role : {"view-metadata", "alertdialog", "panel"})
        registerRole(role, 0, 1, nullptr);
    for (const char* role : {"labelContainer", "defaultContainer", "roleScrollPane"})
        registerRole(role, 0, 1, emptyParser);
}

void registerReaderApplicationParser(void) {
    srw::registerRole("ebook-word", 1, 1, srw::ebookWordParser);
    srw::registerRole("ebook-image", 1, 1, srw::ebookImageParser);
    srw::registerRole("ebook-link", 1, 1, srw::ebookLinkParser);
}

void registerKeyboardParser(void) {
    srw::registerRole("key", 1, 1, srw::keyBoardParser);
}

}  // extern "C"
