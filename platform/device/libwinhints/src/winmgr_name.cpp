// The window-name builder: the base text, the hint table and the title text.
#include <glib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "winhints.h"

struct WinMgrName {
    char* base;
    GHashTable* hints;
};

namespace {

constexpr const char* kKinds[] = {"A", "Unmanged", "C", "D", "KB", "N", "SS"};
constexpr const char* kReservedKeys[] = {"L",
                                         "N",
                                         "ID",
                                         "FS",
                                         "FH",
                                         "FU",
                                         "RKB",
                                         "KBS",
                                         "ASB",
                                         "WS",
                                         "M",
                                         "CSB",
                                         "EWC",
                                         "O",
                                         "PC",
                                         "CD",
                                         "PorH",
                                         "PorW",
                                         "LanH",
                                         "LanW",
                                         "DM",
                                         "S",
                                         "RC",
                                         "BW",
                                         "RD",
                                         "RCTL",
                                         "RCTR",
                                         "RCBL",
                                         "RCBR",
                                         "HIDET1",
                                         "SHOWT1",
                                         "HIDE",
                                         "DMINSETLEFT",
                                         "DMINSETTOP",
                                         "DMINSETRIGHT",
                                         "DMINSETBOTTOM",
                                         "TAP",
                                         "TAC",
                                         "TAB",
                                         "ATFID",
                                         "AKB",
                                         "ASR",
                                         "QueryId",
                                         "WT",
                                         "GS",
                                         "ALS"};
constexpr int kKeyCount = sizeof kReservedKeys / sizeof kReservedKeys[0];

enum Key {
    kKeyID = 2,
    kKeyFS,
    kKeyFH,
    kKeyFU,
    kKeyRKB,
    kKeyKBS,
    kKeyASB,
    kKeyWS,
    kKeyM,
    kKeyCSB,
    kKeyEWC,
    kKeyO,
    kKeyPC,
    kKeyCD,
    kKeyPorH,
    kKeyPorW,
    kKeyLanH,
    kKeyLanW,
    kKeyDM,
    kKeyS,
    kKeyRC,
    kKeyBW,
    kKeyRD,
    kKeyRCTL,
    kKeyRCTR,
    kKeyRCBL,
    kKeyRCBR,
    kKeyHIDET1,
    kKeySHOWT1,
    kKeyHIDE,
    kKeyDMINSETLEFT,
    kKeyDMINSETTOP,
    kKeyDMINSETRIGHT,
    kKeyDMINSETBOTTOM,
    kKeyTAP,
    kKeyTAC,
    kKeyTAB,
    kKeyATFID,
    kKeyAKB,
    kKeyASR,
    kKeyQueryId,
    kKeyWT,
    kKeyGS,
    kKeyALS
};

static_assert(kKeyALS == 45 && kKeyTAP == 36 && kKeyDM == 20, "key indexes follow the table");

char* escapedCopy(const char* text) {
    char* copy = g_strdup(text);
    for (char* p = copy; *p; ++p)
        if (*p == '_' || *p == ':') *p = '-';
    return copy;
}

void setHint(WinMgrName* n, const char* key, const char* value) {
    if (value)
        g_hash_table_replace(n->hints, escapedCopy(key), escapedCopy(value));
    else {
        char* k = escapedCopy(key);
        g_hash_table_remove(n->hints, k);
        g_free(k);
    }
}

// Value 0 removes the hint; values 1 to count store their text, others are refused.
int setEnum(WinMgrName* n, int key, int value, const char* const* texts, int count) {
    if (!n || value < 0 || value > count) return 1;
    setHint(n, kReservedKeys[key], value ? texts[value - 1] : nullptr);
    return 0;
}

// A required text of at most max bytes (at least min).
int setText(WinMgrName* n, int key, const char* text, size_t min, size_t max) {
    if (!n || !text) return 1;
    size_t len = strlen(text);
    if (len < min || len > max) return 1;
    setHint(n, kReservedKeys[key], text);
    return 0;
}

int setOptionalText(WinMgrName* n, int key, const char* text) {
    if (!n) return 1;
    setHint(n, kReservedKeys[key], text);
    return 0;
}

}  // namespace

extern "C" {

WinMgrName* win_mgr_utils_new_name(int kind, const char* name) {
    if (kind < 0 || kind > 6 || !name || !*name || strlen(name) > 15) return nullptr;
    auto* n = static_cast<WinMgrName*>(calloc(1, sizeof(WinMgrName)));
    if (!n) return nullptr;
    n->base = g_strdup_printf("%s:%s_%s:%s", "L", kKinds[kind], "N", name);
    n->hints = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
    return n;
}

WinMgrName* win_mgr_utils_new_application_name(void) {
    return win_mgr_utils_new_name(0, "application");
}
WinMgrName* win_mgr_utils_new_overlay_name(void) {
    return win_mgr_utils_new_name(0, "overlay");
}
WinMgrName* win_mgr_utils_new_dialog_name(void) {
    return win_mgr_utils_new_name(3, "dialog");
}
WinMgrName* win_mgr_utils_new_alert_name(void) {
    return win_mgr_utils_new_name(3, "fluvanAlert");
}
WinMgrName* win_mgr_utils_new_keyboard_name(void) {
    return win_mgr_utils_new_name(4, "keyboard");
}
WinMgrName* win_mgr_utils_new_ext_keyboard_name(void) {
    return win_mgr_utils_new_name(4, "keyboardExt");
}
WinMgrName* win_mgr_utils_new_screen_saver_name(void) {
    return win_mgr_utils_new_name(6, "screenSaver");
}

char* win_mgr_utils_to_string(const WinMgrName* n) {
    if (!n) return nullptr;
    GString* text = g_string_new(n->base);
    GHashTableIter it;
    gpointer key, value;
    g_hash_table_iter_init(&it, n->hints);
    while (g_hash_table_iter_next(&it, &key, &value))
        g_string_append_printf(text, "%c%s%c%s", '_', static_cast<char*>(key), ':',
                               static_cast<char*>(value));
    char* out = strdup(text->str);
    g_string_free(text, TRUE);
    return out;
}

int win_mgr_utils_free_name(WinMgrName* n) {
    if (!n) return 1;
    g_free(n->base);
    g_hash_table_destroy(n->hints);
    free(n);
    return 1;
}

int prvAddBooleanKey(WinMgrName* n, int key, int flag) {
    if (!n || key < 0 || key >= kKeyCount) return 1;
    setHint(n, kReservedKeys[key], flag ? "true" : nullptr);
    return 0;
}

int prvAddIntKey(WinMgrName* n, int key, int value, int present) {
    if (!n || key < 0 || key >= kKeyCount) return 1;
    if (!present) {
        setHint(n, kReservedKeys[key], nullptr);
        return 0;
    }
    char* text = g_strdup_printf("%d", value);
    if (!text) return 2;
    setHint(n, kReservedKeys[key], text);
    g_free(text);
    return 0;
}

int win_mgr_utils_add_flash_on_show(WinMgrName* n, int v) {
    static const char* const t[] = {"S", "D", "F", "A"};
    return setEnum(n, kKeyFS, v, t, 4);
}
int win_mgr_utils_add_flash_on_hide(WinMgrName* n, int v) {
    static const char* const t[] = {"S", "D", "F"};
    return setEnum(n, kKeyFH, v, t, 3);
}
int win_mgr_utils_add_flash_on_update(WinMgrName* n, int v) {
    static const char* const t[] = {"D", "H"};
    return setEnum(n, kKeyFU, v, t, 2);
}
int win_mgr_utils_add_kb_visibility(WinMgrName* n, int v) {
    static const char* const t[] = {"H", "T", "S"};
    return setEnum(n, kKeyKBS, v, t, 3);
}
int win_mgr_utils_add_persistent_chrome(WinMgrName* n, int v) {
    static const char* const t[] = {"N", "T", "TS", "TSB"};
    return setEnum(n, kKeyPC, v, t, 4);
}
int win_mgr_utils_set_modality(WinMgrName* n, int v) {
    static const char* const t[] = {"false", "dismissible", "true"};
    return setEnum(n, kKeyM, v, t, 3);
}
int win_mgr_utils_set_draw_mode(WinMgrName* n, int v) {
    static const char* const t[] = {"H", "KB", "PZ", "H", "AB"};
    return setEnum(n, kKeyDM, v, t, 5);
}
int win_mgr_utils_add_dialog_hide(WinMgrName* n, int v) {
    static const char* const t[] = {"background"};
    return setEnum(n, kKeyHIDE, v, t, 1);
}
int win_mgr_utils_add_orientation(WinMgrName* n, int mask) {
    if (!n || mask < 0 || mask > 15) return 1;
    char letters[5] = {};
    int k = 0;
    for (int bit = 0; bit < 4; ++bit)
        if (mask & (1 << bit)) letters[k++] = "UDLR"[bit];
    setHint(n, kReservedKeys[kKeyO], mask ? letters : nullptr);
    return 0;
}

int win_mgr_utils_add_accepts_kb(WinMgrName* n, int f) {
    return prvAddBooleanKey(n, kKeyAKB, f);
}
int win_mgr_utils_add_always_show_search_bar(WinMgrName* n, int f) {
    return prvAddBooleanKey(n, kKeyASB, f);
}
int win_mgr_utils_add_whole_screen_app(WinMgrName* n, int f) {
    return prvAddBooleanKey(n, kKeyWS, f);
}
int win_mgr_utils_add_is_screen_reader_supported(WinMgrName* n, int f) {
    return prvAddBooleanKey(n, kKeyASR, f);
}
int win_mgr_utils_add_is_quell_pad_supported(WinMgrName* n, int f) {
    return prvAddBooleanKey(n, kKeyWT, f);
}
int win_mgr_utils_add_is_grip_suppression_supported(WinMgrName* n, int f) {
    return prvAddBooleanKey(n, kKeyGS, f);
}
int win_mgr_utils_add_is_modal(WinMgrName* n, int f) {
    return prvAddBooleanKey(n, kKeyM, f);
}
int win_mgr_utils_add_is_rotation_dialog(WinMgrName* n, int f) {
    return prvAddBooleanKey(n, kKeyRD, f);
}
int win_mgr_utils_add_is_chrome_dialog(WinMgrName* n, int f) {
    return prvAddBooleanKey(n, kKeyCD, f);
}
int win_mgr_utils_add_custom_search_bar(WinMgrName* n, int f) {
    return prvAddBooleanKey(n, kKeyCSB, f);
}
int win_mgr_utils_add_rounded_corners(WinMgrName* n, int f) {
    return prvAddBooleanKey(n, kKeyRC, f);
}

int win_mgr_utils_set_corner_radius(WinMgrName* n, int r) {
    return prvAddIntKey(n, kKeyRC, r, 1);
}
int win_mgr_utils_set_border_width(WinMgrName* n, int w) {
    return prvAddIntKey(n, kKeyBW, w, 1);
}
int win_mgr_utils_set_sensitive_mode(WinMgrName* n, int v, int present) {
    return prvAddIntKey(n, kKeyS, v, present);
}
int win_mgr_utils_set_after_hide_damage_timeout(WinMgrName* n, int v, int present) {
    return prvAddIntKey(n, kKeyHIDET1, v, present);
}
int win_mgr_utils_set_after_show_damage_timeout(WinMgrName* n, int v, int present) {
    return prvAddIntKey(n, kKeySHOWT1, v, present);
}

int win_mgr_utils_set_size_hints(WinMgrName* n, int pw, int ph, int lw, int lh, int flags) {
    if (!n) return 1;
    bool widths = flags & 1, heights = flags & 2;
    int r;
    if ((r = prvAddIntKey(n, kKeyPorW, pw, widths))) return r;
    if ((r = prvAddIntKey(n, kKeyPorH, ph, heights))) return r;
    if ((r = prvAddIntKey(n, kKeyLanW, lw, widths))) return r;
    return prvAddIntKey(n, kKeyLanH, lh, heights);
}

int win_mgr_utils_set_draw_mode_inset(WinMgrName* n, const WinMgrInset* inset) {
    if (!n) return 1;
    const int keys[] = {kKeyDMINSETLEFT, kKeyDMINSETTOP, kKeyDMINSETRIGHT, kKeyDMINSETBOTTOM};
    const int values[] = {inset ? inset->left : 0, inset ? inset->top : 0, inset ? inset->right : 0,
                          inset ? inset->bottom : 0};
    for (int i = 0; i < 4; ++i)
        if (int r = prvAddIntKey(n, keys[i], values[i], inset != nullptr)) return r;
    return 0;
}

int win_mgr_utils_set_custom_corner_radii(WinMgrName* n, int tl, int tr, int bl, int br) {
    if (!n) return 1;
    setHint(n, kReservedKeys[kKeyRC], "custom");
    const int keys[] = {kKeyRCTL, kKeyRCTR, kKeyRCBL, kKeyRCBR};
    const int values[] = {tl, tr, bl, br};
    for (int i = 0; i < 4; ++i)
        if (int r = prvAddIntKey(n, keys[i], values[i], 1)) return r;
    return 0;
}

int win_mgr_utils_add_id(WinMgrName* n, const char* t) {
    return setText(n, kKeyID, t, 0, 30);
}
int win_mgr_utils_add_ovk_test_framework_id(WinMgrName* n, const char* t) {
    return setText(n, kKeyATFID, t, 0, 30);
}
int win_mgr_utils_add_requires_kb(WinMgrName* n, const char* t) {
    return setText(n, kKeyRKB, t, 0, 40);
}
int win_mgr_utils_add_alias(WinMgrName* n, const char* t) {
    return setOptionalText(n, kKeyALS, t);
}
int win_mgr_utils_add_query_id(WinMgrName* n, const char* t) {
    return setOptionalText(n, kKeyQueryId, t);
}
int win_mgr_utils_add_ewc(WinMgrName* n, const char* t) {
    return setText(n, kKeyEWC, t, 1, 30);
}
int win_mgr_utils_add_tap_away_parent(WinMgrName* n, const char* t) {
    return setText(n, kKeyTAP, t, 1, 30);
}
int win_mgr_utils_add_tap_away_child(WinMgrName* n, const char* t) {
    return setText(n, kKeyTAC, t, 1, 30);
}
int win_mgr_utils_add_tap_away_button(WinMgrName* n, const char* t) {
    return setText(n, kKeyTAB, t, 1, 18);
}

int win_mgr_utils_add_custom_prop(WinMgrName* n, const char* key, const char* value) {
    if (!n || !key || !value || strlen(value) > 40) return 1;
    for (const char* reserved : kReservedKeys)
        if (strcmp(key, reserved) == 0) return 1;
    setHint(n, key, value);
    return 0;
}

}  // extern "C"
