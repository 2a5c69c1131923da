/* A prediction plug-in for the tests. Its candidates come from SOFTKEYS_TEST_CANDIDATES: a
 * number N gives "w0" to "w<N-1>", anything else is a list separated by "|". Keys are consumed
 * when SOFTKEYS_TEST_CONSUME is set; typed keys make the preedit text; choosing a candidate
 * commits it through the keyboard. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "softkeys.h"

static KbPredictorOps* s_ops;
static char s_preedit[256];
static char s_storage[700][24];
static char* s_texts[700];
static int s_count;
static char s_list_copy[4096];

static void fill(void) {
    const char* spec = getenv("SOFTKEYS_TEST_CANDIDATES");
    s_count = 0;
    if (!spec || !*spec) return;
    char* end = NULL;
    long n = strtol(spec, &end, 10);
    if (end && *end == '\0') {
        for (long i = 0; i < n && i < 700; ++i) {
            snprintf(s_storage[i], sizeof s_storage[i], "w%ld", i);
            s_texts[s_count++] = s_storage[i];
        }
        return;
    }
    snprintf(s_list_copy, sizeof s_list_copy, "%s", spec);
    for (char* p = strtok(s_list_copy, "|"); p && s_count < 700; p = strtok(NULL, "|"))
        s_texts[s_count++] = p;
}

static int p_unload(void* d) {
    (void)d;
    return 0;
}
static int p_open(int flags, void* d) {
    (void)flags;
    (void)d;
    s_preedit[0] = 0;
    return 0;
}
static int p_close(void* d) {
    (void)d;
    return 0;
}
static int p_set_surround(const char* text, int cursor, void* d) {
    (void)text;
    (void)cursor;
    (void)d;
    return 0;
}
static int p_get_preedit(char* buffer, size_t size, void* d) {
    (void)d;
    snprintf(buffer, size, "%s", s_preedit);
    return 0;
}
static int p_key_press(int code, void* d) {
    (void)d;
    size_t len = strlen(s_preedit);
    if (code > 32 && code < 127 && len + 1 < sizeof s_preedit) {
        s_preedit[len] = (char)code;
        s_preedit[len + 1] = 0;
    }
    return getenv("SOFTKEYS_TEST_CONSUME") != NULL;
}
static int p_select(int index, void* d) {
    (void)d;
    fill();
    if (index >= 0 && index < s_count && s_ops) s_ops->commit(s_texts[index]);
    return 0;
}
static int p_get_candidates(char** list, int* count, void* d) {
    (void)d;
    fill();
    int n = s_count < *count ? s_count : *count;
    if (getenv("SOFTKEYS_TEST_IGNORE_LIMIT")) n = s_count; /* a plug-in that offers too many */
    for (int i = 0; i < n && i < *count; ++i) list[i] = s_texts[i];
    *count = n;
    return 0;
}

static KbPredictor s_predictor = {
    p_unload,    p_open,   p_close,          p_set_surround, p_get_preedit,
    p_key_press, p_select, p_get_candidates, {0, 0, 0},      0};

KbPredictor* load(KbPredictorOps* ops) {
    s_ops = ops;
    return &s_predictor;
}
