/* Stand-in entry points that the PDF reader bridge calls beyond the renderer's: set-up with a
 * plain memory record, page size and labels, characters, web links found in the text, link
 * annotations with their actions, the outline and text search.
 *
 * Coordinates are those of the rest of the stand-in: hundredths of a point, x from the page's
 * left bound, y growing upwards from its bottom bound. MuPDF has turned pages upright already,
 * so every page reports rotation 0. Text is the page's structured text with a character of
 * code 2 closing every line but the last. */
#include <ctype.h>
#include <limits.h>
#include <math.h>
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
#include <stdlib.h>
#include <string.h>

#include "fpdfemb.h"
#include "standin_internal.h"

/* Answers questions about an open page or document from data that is built on first use and then
   kept. Text and link calls go through bridgeText or bridgeLinks, which fill the StandinPageData
   hanging off the page; outlines sit in a global list keyed by document. Handles given out are
   plain pointers into these stores, so they end with the page or document. Page closing must run
   fpdfemb_standin_drop_page_data and document closing fpdfemb_standin_forget_document to release
   them. MuPDF exceptions are caught inside and turned into result codes or empty data. The shared
   state has no lock, so callers must take turns. */
#define BRIDGE_EXPORT __attribute__((visibility("default")))
#define BRIDGE_LINE_MARKER 2

/* Where a link annotation or outline entry leads. It is filled by bridgeSetAction and handed out
   by address as an FPDFEMB_ACTION. */
typedef struct {
    int type; /* FPDFEMB_ACTION_GOTO, FPDFEMB_ACTION_URI, or 0 for any other action */
    /* Page index counted through the whole document; -1 unless the action is a go-to. */
    int page;
    /* Own copy made with strdup, freed with the page data or the outline record; set only for
       FPDFEMB_ACTION_URI. */
    char* uri;
} BridgeAction;

/* One character in MuPDF's own units, points with y growing downwards. Conversion to hundredths
   happens only when a caller asks, in bridgeX and bridgeY. */
typedef struct {
    int code;
    fz_point origin;
    fz_rect box;
} BridgeChar;

typedef struct {
    BridgeAction action;
    fz_rect area;
} BridgeLink;

/* One address found in the page text. The url is NUL-terminated and owned by the entry; area is
   the union of its character boxes. */
typedef struct {
    char* url;
    fz_rect area;
} BridgeWebLink;

/* The result of one extraction, owned by the caller until FPDFEMB_PageLink_DiscardWebLinks. It
   borrows the page to convert areas, so the page must stay open while areas are asked for. */
typedef struct {
    StandinPage* page; /* the page whose text holds the links */
    BridgeWebLink* items;
    int count;
} BridgeWebLinks;

struct StandinPageData {
    /* NULL until the text was read. Afterwards it points to a block even for a page without text,
       and that is how bridgeText knows not to read again. */
    BridgeChar* chars;
    int charCount;
    /* Index in chars of the current match, -1 when no search has matched. */
    int searchPos;
    /* Belongs to the page data and is replaced by the next FPDFEMB_FindFrom. */
    const unsigned short* pattern; /* copied, zero-terminated */
    BridgeLink* links;
    int linkCount;
    /* Set before loading starts, so a page whose links fail to load is not tried again. */
    int linksLoaded;
};

/* What is kept for one document's outline, from the first question about it until the document
   closes. */
typedef struct BridgeOutlineDoc {
    /* Serves as the key of the list and is compared by address, so the record has to go before
       another document can get the same address. */
    void* document;
    /* NULL both for a document without an outline and for one whose outline failed to load. */
    fz_outline* outline;
    BridgeAction* actions; /* one per outline entry, made on first ask */
    /* Runs parallel to actions: owners[i] is the outline entry whose action is actions[i]. */
    fz_outline** owners;
    int actionCount;
    struct BridgeOutlineDoc* next;
} BridgeOutlineDoc;

/* The caller's plain record. It is kept by address, so it must live as long as the engine may
   allocate or free. */
static FPDFEMB_MEMMGR* g_bridgeMemory;
static FPDFEMB_MEMMGR_EX g_bridgeMemoryEx;
static BridgeOutlineDoc* g_outlineDocs;

/* Rounds to the nearest hundredth instead of cutting off: 8.506 points become 851, where a plain
   cast would give 850. */
static int bridgeHundredths(float points) {
    return (int)lroundf(points * 100.0f);
}

/* ---- set-up ---- */

static void* bridgeAlloc(FPDFEMB_MEMMGR_EX* record, unsigned int size) {
    (void)record;
    /* Passes the plain record, not the extended one, because its functions expect their own record
       as first argument. */
    return g_bridgeMemory->Alloc(g_bridgeMemory, size);
}

static void* bridgeRealloc(FPDFEMB_MEMMGR_EX* record, void* pointer, unsigned int size) {
    (void)record;
    return g_bridgeMemory->Realloc(g_bridgeMemory, pointer, size);
}

static void bridgeFree(FPDFEMB_MEMMGR_EX* record, void* pointer) {
    (void)record;
    g_bridgeMemory->Free(g_bridgeMemory, pointer);
}

/* Wraps the caller's plain record in the extended form and starts the engine through
   FPDFEMB_InitEx, so both ways of starting share one context. */
BRIDGE_EXPORT FS_RESULT FPDFEMB_Init(FPDFEMB_MEMMGR* memory) {
    if (!memory || !memory->Alloc || !memory->Realloc || !memory->Free) return FPDFERR_PARAM;
    /* With the engine already running, the new record is ignored; switching it now would free
       blocks through a record that did not allocate them. */
    if (fpdfemb_standin_context()) return FPDFERR_SUCCESS;
    /* Has to be set before FPDFEMB_InitEx, which allocates through bridgeAlloc while it creates
       the context. */
    g_bridgeMemory = memory;
    /* Clearing leaves OutOfMemory NULL, so the engine's allocator skips its second try for a plain
       record. */
    memset(&g_bridgeMemoryEx, 0, sizeof g_bridgeMemoryEx);
    g_bridgeMemoryEx.size = (int)sizeof g_bridgeMemoryEx;
    g_bridgeMemoryEx.Alloc = bridgeAlloc;
    g_bridgeMemoryEx.Realloc = bridgeRealloc;
    g_bridgeMemoryEx.Free = bridgeFree;
    return FPDFEMB_InitEx(&g_bridgeMemoryEx);
}

static int g_fileBufferSize;
static int g_halftoneLimit;

BRIDGE_EXPORT void FPDFEMB_SetFileBufferSize(int size) {
    g_fileBufferSize = size;
}
/* The limit is only remembered and does not change how pages are drawn. */
BRIDGE_EXPORT void FPDFEMB_SetHalftoneLimit(int limit) {
    g_halftoneLimit = limit;
}

/* The last halftone limit given (for tests). */
BRIDGE_EXPORT int fpdfemb_standin_halftone_limit(void) {
    return g_halftoneLimit;
}

/* Gives 1 when the caller wants to stop. A NULL record, or one without NeedPauseNow, counts as no
   wish to stop. */
int fpdfemb_standin_pause_now(void* pause) {
    FPDFEMB_PAUSE_HANDLER* handler = pause;
    return handler && handler->NeedPauseNow && handler->NeedPauseNow(handler) ? 1 : 0;
}

/* ---- page geometry and labels ---- */

BRIDGE_EXPORT FS_RESULT FPDFEMB_GetPageSize(FPDFEMB_PAGE page, int* width, int* height) {
    /* The size is the difference of the bounds, so a page box that does not start at zero still
       reports its true width and height. */
    if (!page || !width || !height) return FPDFERR_PARAM;
    StandinPage* p = page;
    *width = bridgeHundredths(p->bound.x1 - p->bound.x0);
    *height = bridgeHundredths(p->bound.y1 - p->bound.y0);
    return FPDFERR_SUCCESS;
}

BRIDGE_EXPORT FS_RESULT FPDFEMB_GetPageRotation(FPDFEMB_PAGE page, int* degrees) {
    if (!page || !degrees) return FPDFERR_PARAM;
    *degrees = 0;
    return FPDFERR_SUCCESS;
}

/* Writes n as a Roman numeral by taking off the largest value that still fits. 1994 gives m (994
   left), cm (94), xc (4), iv, so mcmxciv. Needs cap of at least 1; n below 1 gives an empty text. */
static void bridgeRoman(int n, int upper, char* out, size_t cap) {
    /* Falling order with the subtractive pairs in between is what makes the greedy walk right;
       without 900, the number 900 would come out as dcccc. The entries match lower[] by index. */
    static const int values[] = {1000, 900, 500, 400, 100, 90, 50, 40, 10, 9, 5, 4, 1};
    static const char* const lower[] = {"m",  "cm", "d",  "cd", "c",  "xc", "l",
                                        "xl", "x",  "ix", "v",  "iv", "i"};
    size_t used = 0;
    out[0] = 0;
    for (int i = 0; i < 13 && n > 0; ++i) {
        /* A step writes at most two letters, and the NUL needs one more place; a numeral too long
           for the buffer is cut short. */
        while (n >= values[i] && used + 3 < cap) {
            for (const char* c = lower[i]; *c; ++c) out[used++] = upper ? (char)toupper(*c) : *c;
            n -= values[i];
        }
    }
    out[used] = 0;
}

/* Writes the letter style of page labels, where the letter repeats after z instead of counting on:
   1 is a, 26 is z, 27 is aa, 28 is bb. Needs n of at least 1. */
static void bridgeLetters(int n, int upper, char* out, size_t cap) {
    size_t repeat = (size_t)((n - 1) / 26 + 1);
    char letter = (char)((upper ? 'A' : 'a') + (n - 1) % 26);
    /* Long runs are cut to leave room for the NUL. */
    if (repeat > cap - 1) repeat = cap - 1;
    memset(out, letter, repeat);
    out[repeat] = 0;
}

/* The label range of the number tree node that starts last at or before index. */
static int bridgeFindLabel(fz_context* ctx, pdf_obj* node, int index, int* start, pdf_obj** dict,
                           int depth) {
    /* The depth limit ends the walk when damaged Kids arrays refer back to their own ancestors. */
    if (!node || depth > 32) return 0;
    int found = 0;
    pdf_obj* nums = pdf_dict_get(ctx, node, PDF_NAME(Nums));
    /* Nums holds pairs of first page index and label dictionary; the i + 1 test ignores a last key
       without a value. */
    for (int i = 0; i + 1 < pdf_array_len(ctx, nums); i += 2) {
        int at = pdf_to_int(ctx, pdf_array_get(ctx, nums, i));
        /* start carries the best key so far through the whole recursion. With keys 0, 4 and 10 and
           index 6, first 0 and then 4 is taken, and 10 is passed over. */
        if (at <= index && at >= *start) {
            *start = at;
            *dict = pdf_array_get(ctx, nums, i + 1);
            found = 1;
        }
    }
    pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
    for (int i = 0; i < pdf_array_len(ctx, kids); ++i) {
        /* The |= keeps an earlier hit when a later child has none. Children are searched without
           relying on their order. */
        found |= bridgeFindLabel(ctx, pdf_array_get(ctx, kids, i), index, start, dict, depth + 1);
    }
    return found;
}

/* Builds prefix plus number for one page and returns 0 when the document is not a PDF or no range
   covers the page. It may throw, so the caller wraps it in fz_try. */
static int bridgeLabelText(fz_context* ctx, fz_document* doc, int index, char* out, size_t cap) {
    pdf_document* pdf = pdf_specifics(ctx, doc);
    if (!pdf) return 0;
    pdf_obj* tree = pdf_dict_getp(ctx, pdf_trailer(ctx, pdf), "Root/PageLabels");
    /* Below any page index, so a range starting at page 0 is accepted. */
    int start = -1;
    pdf_obj* dict = NULL;
    if (!bridgeFindLabel(ctx, tree, index, &start, &dict, 0)) return 0;
    const char* prefix = pdf_to_text_string(ctx, pdf_dict_get(ctx, dict, PDF_NAME(P)));
    pdf_obj* style = pdf_dict_get(ctx, dict, PDF_NAME(S));
    pdf_obj* first = pdf_dict_gets(ctx, dict, "St");
    /* Numbering runs on from St, or from 1 without it: a range starting at index 4 with St 10
       labels index 6 as 12. */
    int n = index - start + (first ? pdf_to_int(ctx, first) : 1);
    /* Stays empty for a missing or unknown style, and the label is then the prefix alone. */
    char number[64] = "";
    const char* s = pdf_to_name(ctx, style);
    /* Keeps the number within what the helpers below can take; bridgeLetters in particular relies
       on n being at least 1. */
    if (n < 1 || n > 100000) n = 1;
    if (!strcmp(s, "D")) snprintf(number, sizeof number, "%d", n);
    if (!strcmp(s, "R") || !strcmp(s, "r")) bridgeRoman(n, s[0] == 'R', number, sizeof number);
    if (!strcmp(s, "A") || !strcmp(s, "a")) bridgeLetters(n, s[0] == 'A', number, sizeof number);
    snprintf(out, cap, "%s%s", prefix, number);
    return 1;
}

/* The label as UTF-8 text with its terminating NUL; no label is an error. */
BRIDGE_EXPORT FS_RESULT FPDFEMB_GetPageLabel(FPDFEMB_DOCUMENT document, int page_index,
                                             void* buffer, unsigned int* size) {
    /* Can be called twice: with a NULL buffer it only reports the size, with a buffer it copies.
       The label iv needs 3 bytes. A buffer that is too small gives FPDFERR_PARAM and leaves size
       as it was. */
    fz_context* ctx = fpdfemb_standin_context();
    if (!ctx || !document || !size) return FPDFERR_PARAM;
    char label[512];
    int found = 0;
    fz_try(ctx) found = bridgeLabelText(ctx, document, page_index, label, sizeof label);
    fz_catch(ctx) found = 0;
    if (!found || !label[0]) return FPDFERR_ERROR;
    unsigned int needed = (unsigned int)strlen(label) + 1;
    if (buffer) {
        if (*size < needed) return FPDFERR_PARAM;
        memcpy(buffer, label, needed);
    }
    *size = needed;
    return FPDFERR_SUCCESS;
}

/* ---- characters ---- */

static void bridgeAddChar(StandinPageData* data, int* capacity, int code, fz_point origin,
                          fz_rect box) {
    if (data->charCount == *capacity) {
        /* Room grows 256, 512, 1024 and so on, so long pages do not reallocate for every
           character. */
        int grown = *capacity ? *capacity * 2 : 256;
        BridgeChar* chars = realloc(data->chars, (size_t)grown * sizeof *chars);
        /* The old block is still valid after a failed realloc, so the characters gathered so far
           stay and this one is left out. */
        if (!chars) return;
        data->chars = chars;
        *capacity = grown;
    }
    data->chars[data->charCount++] = (BridgeChar){code, origin, box};
}

/* Flattens blocks, lines and characters into one array. Indexes into it are what character info,
   web links and search positions all refer to. */
static void bridgeCollectText(fz_stext_page* text, StandinPageData* data) {
    int capacity = 0;
    int lines = 0;
    for (fz_stext_block* block = text->first_block; block; block = block->next) {
        if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
        for (fz_stext_line* line = block->u.t.first_line; line; line = line->next) {
            /* The marker is added when the next line begins, so the last line gets none, and
               neither does a page start without characters. */
            if (lines++ > 0 && data->charCount > 0) {
                BridgeChar end = data->chars[data->charCount - 1];
                /* The marker gets an empty box at the right end of the character before it, so it
                   has a place but no area. */
                fz_rect none = {end.box.x1, end.box.y1, end.box.x1, end.box.y1};
                bridgeAddChar(data, &capacity, BRIDGE_LINE_MARKER, end.origin, none);
            }
            for (fz_stext_char* ch = line->first_char; ch; ch = ch->next) {
                bridgeAddChar(data, &capacity, ch->c, ch->origin, fz_rect_from_quad(ch->quad));
            }
        }
    }
}

/* Creates the page's record on first need, shared by text, links and search. NULL means memory ran
   out. */
static StandinPageData* bridgePageData(StandinPage* p) {
    if (!p->data) {
        p->data = calloc(1, sizeof *p->data);
        /* Zero would be a valid match index, so the position must start at -1. */
        if (p->data) p->data->searchPos = -1;
    }
    return p->data;
}

/* Reads the page's text once and returns the same record from then on. NULL means only that the
   record could not be made; a page whose text cannot be read counts as having no characters. */
static StandinPageData* bridgeText(StandinPage* p) {
    fz_context* ctx = fpdfemb_standin_context();
    StandinPageData* data = bridgePageData(p);
    if (!ctx || !data || data->chars) return data;
    fz_stext_page* text = NULL;
    /* The variable changes inside fz_try and is read after a possible longjmp, so it must be
       protected with fz_var. */
    fz_var(text);
    fz_try(ctx) {
        fz_stext_options options;
        memset(&options, 0, sizeof options);
        options.flags = FZ_STEXT_PRESERVE_WHITESPACE;
        text = fz_new_stext_page_from_page(ctx, p->page, &options);
        bridgeCollectText(text, data);
    }
    fz_always(ctx) fz_drop_stext_page(ctx, text);
    /* Text cut off by an exception is not shown in part; the count goes back to zero. */
    fz_catch(ctx) data->charCount = 0;
    /* A block of one unused element marks the text as read when the page has no characters. */
    if (!data->chars) data->chars = calloc(1, sizeof *data->chars);
    return data;
}

BRIDGE_EXPORT FS_RESULT FPDFEMB_GetCharCount(FPDFEMB_PAGE page, int* count) {
    if (!page || !count) return FPDFERR_PARAM;
    StandinPageData* data = bridgeText(page);
    if (!data) return FPDFERR_MEMORY;
    *count = data->charCount;
    return FPDFERR_SUCCESS;
}

static int bridgeX(const StandinPage* p, float x) {
    (void)p;
    return bridgeHundredths(x);
}
/* Turns MuPDF's downward y around against the lower bound: with y1 at 792, a y of 72 becomes
   72000, and the lower edge itself becomes 0. */
static int bridgeY(const StandinPage* p, float y) {
    return bridgeHundredths(p->bound.y1 - y);
}

BRIDGE_EXPORT FS_RESULT FPDFEMB_GetCharInfo(FPDFEMB_PAGE page, int index, FPDFEMB_CHAR_INFO* info) {
    if (!page || !info) return FPDFERR_PARAM;
    StandinPage* p = page;
    StandinPageData* data = bridgeText(p);
    if (!data) return FPDFERR_MEMORY;
    if (index < 0 || index >= data->charCount) return FPDFERR_PARAM;
    const BridgeChar* c = &data->chars[index];
    info->unicode = c->code;
    info->charcode = c->code;
    info->reserved = 0;
    info->box.left = bridgeX(p, c->box.x0);
    info->box.right = bridgeX(p, c->box.x1);
    /* y0 is the upper edge in MuPDF, so after the flip top is the larger number and bottom the
       smaller one. */
    info->box.top = bridgeY(p, c->box.y0);
    info->box.bottom = bridgeY(p, c->box.y1);
    info->origin.x = bridgeX(p, c->origin.x);
    info->origin.y = bridgeY(p, c->origin.y);
    return FPDFERR_SUCCESS;
}

/* The four corners of an area, counter-clockwise from the bottom left, y upwards. */
static void bridgeCorners(const StandinPage* p, fz_rect r, FPDFEMB_POINT* corners) {
    int l = bridgeX(p, r.x0), rt = bridgeX(p, r.x1), t = bridgeY(p, r.y0), b = bridgeY(p, r.y1);
    corners[0] = (FPDFEMB_POINT){l, b};
    corners[1] = (FPDFEMB_POINT){rt, b};
    corners[2] = (FPDFEMB_POINT){rt, t};
    corners[3] = (FPDFEMB_POINT){l, t};
}

/* ---- web links in the text: "http://", "https://" and "www." runs up to white space ---- */

BRIDGE_EXPORT FS_RESULT FPDFEMB_Text_LoadPage(FPDFEMB_PAGE page, FPDFEMB_TEXTPAGE* text_page) {
    if (!page || !text_page) return FPDFERR_PARAM;
    if (!bridgeText(page)) return FPDFERR_MEMORY;
    *text_page = page;
    return FPDFERR_SUCCESS;
}

/* Frees nothing, as the text stays with the page for later calls until the page is closed. */
BRIDGE_EXPORT FS_RESULT FPDFEMB_Text_CloseTextPage(FPDFEMB_TEXTPAGE text_page) {
    return text_page ? FPDFERR_SUCCESS : FPDFERR_PARAM;
}

/* The word must be given in lower case, as only the page's side is lowered. Text that ends before
   the word does is no match. */
static int bridgeStartsWith(const BridgeChar* chars, int count, int at, const char* word) {
    for (int i = 0; word[i]; ++i) {
        if (at + i >= count || tolower(chars[at + i].code) != word[i]) return 0;
    }
    return 1;
}

/* Visible ASCII only. The line marker ends a run, so an address stays within one line of text. */
static int bridgeIsUrlChar(int code) {
    return code > 32 && code != BRIDGE_LINE_MARKER && code < 127;
}

/* Adds the characters from up to, but not including, to. The count is raised last, so a failure on
   the way leaves the list as it was. */
static void bridgeAddWebLink(BridgeWebLinks* links, const BridgeChar* chars, int from, int to) {
    BridgeWebLink* grown = realloc(links->items, (size_t)(links->count + 1) * sizeof *grown);
    if (!grown) return;
    links->items = grown;
    BridgeWebLink* link = &links->items[links->count];
    link->url = malloc((size_t)(to - from) + 1);
    if (!link->url) return;
    /* An empty rectangle adds nothing to a union, so the area starts with the first character's
       box. */
    link->area = fz_empty_rect;
    for (int i = from; i < to; ++i) {
        /* Fits in a char because bridgeIsUrlChar let only codes below 127 through. */
        link->url[i - from] = (char)chars[i].code;
        link->area = fz_union_rect(link->area, chars[i].box);
    }
    link->url[to - from] = 0;
    ++links->count;
}

BRIDGE_EXPORT FS_RESULT FPDFEMB_PageLink_ExtractWebLinks(FPDFEMB_TEXTPAGE text_page,
                                                         FPDFEMB_WEBLINKS* out) {
    if (!text_page || !out) return FPDFERR_PARAM;
    StandinPage* p = text_page;
    StandinPageData* data = bridgeText(p);
    BridgeWebLinks* links = calloc(1, sizeof *links);
    if (!data || !links) {
        /* Either of the two may be the one that failed; free accepts NULL. */
        free(links);
        return FPDFERR_MEMORY;
    }
    links->page = p;
    for (int i = 0; i < data->charCount; ++i) {
        if (i > 0 && bridgeIsUrlChar(data->chars[i - 1].code)) continue;
        if (!bridgeStartsWith(data->chars, data->charCount, i, "http://") &&
            !bridgeStartsWith(data->chars, data->charCount, i, "https://") &&
            !bridgeStartsWith(data->chars, data->charCount, i, "www.")) {
            continue;
        }
        int end = i;
        while (end < data->charCount && bridgeIsUrlChar(data->chars[end].code)) ++end;
        bridgeAddWebLink(links, data->chars, i, end);
        /* The character at end belongs to no address, so the loop's own step may pass over it. */
        i = end;
    }
    *out = links;
    return FPDFERR_SUCCESS;
}

/* Must be called once per extraction; the page's own text is left alone. */
BRIDGE_EXPORT FS_RESULT FPDFEMB_PageLink_DiscardWebLinks(FPDFEMB_WEBLINKS handle) {
    BridgeWebLinks* links = handle;
    if (!links) return FPDFERR_PARAM;
    for (int i = 0; i < links->count; ++i) free(links->items[i].url);
    free(links->items);
    free(links);
    return FPDFERR_SUCCESS;
}

BRIDGE_EXPORT FS_RESULT FPDFEMB_PageLink_GetCount(FPDFEMB_WEBLINKS handle, int* count) {
    BridgeWebLinks* links = handle;
    if (!links || !count) return FPDFERR_PARAM;
    *count = links->count;
    return FPDFERR_SUCCESS;
}

/* Data that begins with a pointer to the text and holds the text after it. */
static FS_RESULT bridgePointerData(const char* text, void* buffer, unsigned int* size) {
    unsigned int needed = (unsigned int)(sizeof(char*) + strlen(text) + 1);
    if (buffer) {
        if (size && *size < needed) return FPDFERR_PARAM;
        char* copy = (char*)buffer + sizeof(char*);
        memcpy(copy, text, strlen(text) + 1);
        /* The pointer leads into the same buffer, so moving the bytes elsewhere would leave it
           aimed at the old place. memcpy is used because the buffer need not be aligned for a
           pointer. */
        memcpy(buffer, &copy, sizeof copy);
    }
    if (size) *size = needed;
    return FPDFERR_SUCCESS;
}

BRIDGE_EXPORT FS_RESULT FPDFEMB_PageLink_GetDest(FPDFEMB_WEBLINKS handle, int index, void* buffer,
                                                 unsigned int* size) {
    BridgeWebLinks* links = handle;
    if (!links || !size || index < 0 || index >= links->count) return FPDFERR_PARAM;
    return bridgePointerData(links->items[index].url, buffer, size);
}

BRIDGE_EXPORT FS_RESULT FPDFEMB_PageLink_GetAreaCount(FPDFEMB_WEBLINKS handle, int index,
                                                      int* count) {
    BridgeWebLinks* links = handle;
    if (!links || !count || index < 0 || index >= links->count) return FPDFERR_PARAM;
    *count = 1;
    return FPDFERR_SUCCESS;
}

BRIDGE_EXPORT FS_RESULT FPDFEMB_PageLink_GetArea(FPDFEMB_WEBLINKS handle, int index, int area,
                                                 FPDFEMB_POINT* corners) {
    BridgeWebLinks* links = handle;
    if (!links || !corners || index < 0 || index >= links->count || area != 0) {
        return FPDFERR_PARAM;
    }
    bridgeCorners(links->page, links->items[index].area, corners);
    return FPDFERR_SUCCESS;
}

/* ---- link annotations ---- */

static void bridgeSetAction(fz_context* ctx, fz_document* doc, const char* uri,
                            BridgeAction* action) {
    /* Defaults come first, so an exception from the resolving calls below still leaves defined
       values for the later free. */
    action->type = 0;
    action->page = -1;
    action->uri = NULL;
    if (!uri) return;
    if (fz_is_external_link(ctx, uri)) {
        action->type = FPDFEMB_ACTION_URI;
        /* A copy is needed because the MuPDF list that holds uri is dropped after loading links. */
        action->uri = strdup(uri);
        return;
    }
    float x = 0, y = 0;
    fz_location at = fz_resolve_link(ctx, doc, uri, &x, &y);
    /* A target that cannot be resolved stays type 0, which FPDFEMB_Action_GetData answers with
       FPDFERR_ERROR. */
    if (at.page < 0) return;
    action->type = FPDFEMB_ACTION_GOTO;
    action->page = fz_page_number_from_location(ctx, doc, at);
}

/* Loads the link annotations once, like bridgeText does for characters. The array is not resized
   afterwards, so action handles into it hold until the page closes. */
static StandinPageData* bridgeLinks(StandinPage* p) {
    fz_context* ctx = fpdfemb_standin_context();
    StandinPageData* data = bridgePageData(p);
    if (!ctx || !data || data->linksLoaded) return data;
    data->linksLoaded = 1;
    fz_link* links = NULL;
    fz_var(links);
    fz_try(ctx) {
        links = fz_load_links(ctx, p->page);
        int n = 0;
        for (fz_link* l = links; l; l = l->next) ++n;
        /* One extra element avoids a request for zero bytes on a page without links. */
        data->links = calloc((size_t)n + 1, sizeof *data->links);
        for (fz_link* l = links; l && data->links; l = l->next) {
            /* Counted before its action is set, so a link whose target throws is still listed with
               its area. */
            BridgeLink* link = &data->links[data->linkCount++];
            link->area = l->rect;
            bridgeSetAction(ctx, p->page->doc, l->uri, &link->action);
        }
    }
    fz_always(ctx) fz_drop_link(ctx, links);
    fz_catch(ctx) data->linkCount = data->links ? data->linkCount : 0;
    return data;
}

BRIDGE_EXPORT FS_RESULT FPDFEMB_Link_GetCount(FPDFEMB_PAGE page, int* count, int reserved) {
    (void)reserved;
    if (!page || !count) return FPDFERR_PARAM;
    StandinPageData* data = bridgeLinks(page);
    if (!data) return FPDFERR_MEMORY;
    *count = data->linkCount;
    return FPDFERR_SUCCESS;
}

/* Shared check of page and index. It loads the links itself, so callers need not ask for the count
   first. */
static BridgeLink* bridgeLinkAt(FPDFEMB_PAGE page, int index) {
    if (!page) return NULL;
    StandinPageData* data = bridgeLinks(page);
    if (!data || index < 0 || index >= data->linkCount) return NULL;
    return &data->links[index];
}

BRIDGE_EXPORT FS_RESULT FPDFEMB_Link_GetAction(FPDFEMB_PAGE page, int index,
                                               FPDFEMB_ACTION* action) {
    BridgeLink* link = bridgeLinkAt(page, index);
    if (!link || !action) return FPDFERR_PARAM;
    *action = &link->action;
    return FPDFERR_SUCCESS;
}

BRIDGE_EXPORT FS_RESULT FPDFEMB_Link_GetAreaCount(FPDFEMB_PAGE page, int index, int* count) {
    if (!bridgeLinkAt(page, index) || !count) return FPDFERR_PARAM;
    *count = 1;
    return FPDFERR_SUCCESS;
}

BRIDGE_EXPORT FS_RESULT FPDFEMB_Link_GetArea(FPDFEMB_PAGE page, int index, int area,
                                             FPDFEMB_POINT* corners) {
    BridgeLink* link = bridgeLinkAt(page, index);
    if (!link || !corners || area != 0) return FPDFERR_PARAM;
    bridgeCorners(page, link->area, corners);
    return FPDFERR_SUCCESS;
}

BRIDGE_EXPORT FS_RESULT FPDFEMB_Action_GetType(FPDFEMB_DOCUMENT document, FPDFEMB_ACTION handle,
                                               int* type, unsigned int* data_size) {
    BridgeAction* action = handle;
    if (!document || !action || !type) return FPDFERR_PARAM;
    *type = action->type;
    if (data_size) {
        *data_size = action->type == FPDFEMB_ACTION_GOTO ? (unsigned int)sizeof(int)
                     : action->type == FPDFEMB_ACTION_URI
                         ? (unsigned int)(sizeof(char*) + strlen(action->uri) + 1)
                         : 0u;
    }
    return FPDFERR_SUCCESS;
}

/* There is no size argument, so the buffer must have the size that FPDFEMB_Action_GetType
   reported. */
BRIDGE_EXPORT FS_RESULT FPDFEMB_Action_GetData(FPDFEMB_DOCUMENT document, FPDFEMB_ACTION handle,
                                               void* buffer) {
    BridgeAction* action = handle;
    if (!document || !action || !buffer) return FPDFERR_PARAM;
    if (action->type == FPDFEMB_ACTION_GOTO) {
        memcpy(buffer, &action->page, sizeof action->page);
        return FPDFERR_SUCCESS;
    }
    if (action->type == FPDFEMB_ACTION_URI) return bridgePointerData(action->uri, buffer, NULL);
    return FPDFERR_ERROR;
}

/* ---- outline ---- */

__attribute__((noinline)) static fz_outline* bridgeLoadOutline(fz_context* ctx, void* document) {
    fz_outline* outline = NULL;
    fz_var(outline);
    fz_try(ctx) outline = fz_load_outline(ctx, document);
    fz_catch(ctx) outline = NULL;
    return outline;
}

/* Finds the document's record or makes one. A failed outline load is remembered as an empty
   outline instead of being repeated with each question. */
__attribute__((noinline)) static BridgeOutlineDoc* bridgeOutlineDoc(void* document) {
    fz_context* ctx = fpdfemb_standin_context();
    for (BridgeOutlineDoc* known = g_outlineDocs; known; known = known->next) {
        if (known->document == document) return known;
    }
    if (!ctx) return NULL;
    BridgeOutlineDoc* d = calloc(1, sizeof *d);
    if (!d) return NULL;
    d->document = document;
    d->outline = bridgeLoadOutline(ctx, document);
    d->next = g_outlineDocs;
    g_outlineDocs = d;
    return d;
}

/* Must run while the document is still open. A record left behind could be taken for that of a
   later document at the same address. */
void fpdfemb_standin_forget_document(void* document) {
    fz_context* ctx = fpdfemb_standin_context();
    /* Walking over the links instead of the nodes lets the first record be unhooked in the same
       way as a later one. */
    for (BridgeOutlineDoc** at = &g_outlineDocs; *at; at = &(*at)->next) {
        BridgeOutlineDoc* d = *at;
        if (d->document != document) continue;
        *at = d->next;
        if (ctx) fz_drop_outline(ctx, d->outline);
        for (int i = 0; i < d->actionCount; ++i) free(d->actions[i].uri);
        free(d->actions);
        free(d->owners);
        free(d);
        return;
    }
}

/* Frees what was gathered for the page but not the page itself; FPDFEMB_ClosePage does the rest. A
   page never asked for text or links has no data and returns at once. */
void fpdfemb_standin_drop_page_data(StandinPage* page) {
    StandinPageData* data = page->data;
    if (!data) return;
    for (int i = 0; i < data->linkCount; ++i) free(data->links[i].action.uri);
    free(data->links);
    free(data->chars);
    free((void*)data->pattern);
    free(data);
    page->data = NULL;
}

BRIDGE_EXPORT FS_RESULT FPDFEMB_Bookmark_GetFirstChild(FPDFEMB_DOCUMENT document,
                                                       FPDFEMB_BOOKMARK parent,
                                                       FPDFEMB_BOOKMARK* child) {
    if (!document || !child) return FPDFERR_PARAM;
    BridgeOutlineDoc* d = bridgeOutlineDoc(document);
    if (!d) return FPDFERR_MEMORY;
    *child = parent ? ((fz_outline*)parent)->down : d->outline;
    return FPDFERR_SUCCESS;
}

BRIDGE_EXPORT FS_RESULT FPDFEMB_Bookmark_GetNextSibling(FPDFEMB_DOCUMENT document,
                                                        FPDFEMB_BOOKMARK bookmark,
                                                        FPDFEMB_BOOKMARK* sibling) {
    if (!document || !bookmark || !sibling) return FPDFERR_PARAM;
    *sibling = ((fz_outline*)bookmark)->next;
    return FPDFERR_SUCCESS;
}

BRIDGE_EXPORT FS_RESULT FPDFEMB_Bookmark_GetPage(FPDFEMB_DOCUMENT document,
                                                 FPDFEMB_BOOKMARK bookmark, int* page_index) {
    fz_context* ctx = fpdfemb_standin_context();
    if (!ctx || !document || !bookmark || !page_index) return FPDFERR_PARAM;
    fz_outline* entry = bookmark;
    int page = -1;
    fz_try(ctx) page = fz_page_number_from_location(ctx, document, entry->page);
    fz_catch(ctx) page = -1;
    *page_index = page;
    /* The index is written in both cases, so an entry without a page gives -1 together with the
       error. */
    return page < 0 ? FPDFERR_ERROR : FPDFERR_SUCCESS;
}

/* The title as UTF-8 with its terminating NUL; an entry without a title has size 0. */
BRIDGE_EXPORT FS_RESULT FPDFEMB_Bookmark_GetTitle(FPDFEMB_BOOKMARK bookmark, void* buffer,
                                                  unsigned int* size) {
    if (!bookmark || !size) return FPDFERR_PARAM;
    const char* title = ((fz_outline*)bookmark)->title;
    unsigned int needed = title && title[0] ? (unsigned int)strlen(title) + 1 : 0u;
    if (buffer && needed) {
        if (*size < needed) return FPDFERR_PARAM;
        memcpy(buffer, title, needed);
    }
    *size = needed;
    return FPDFERR_SUCCESS;
}

BRIDGE_EXPORT FS_RESULT FPDFEMB_Bookmark_GetAction(FPDFEMB_DOCUMENT document,
                                                   FPDFEMB_BOOKMARK bookmark,
                                                   FPDFEMB_ACTION* action) {
    fz_context* ctx = fpdfemb_standin_context();
    if (!ctx || !document || !bookmark || !action) return FPDFERR_PARAM;
    BridgeOutlineDoc* d = bridgeOutlineDoc(document);
    if (!d) return FPDFERR_MEMORY;
    /* Returns the action made earlier for this entry, so asking again does not add another one. */
    for (int i = 0; i < d->actionCount; ++i) {
        if (d->owners[i] == bookmark) {
            *action = &d->actions[i];
            return FPDFERR_SUCCESS;
        }
    }
    BridgeAction* actions = realloc(d->actions, (size_t)(d->actionCount + 1) * sizeof *actions);
    /* Stored at once, because a successful realloc has already given up the old block, even if
       growing the second array then fails. */
    if (actions) d->actions = actions;
    fz_outline** owners = realloc(d->owners, (size_t)(d->actionCount + 1) * sizeof *owners);
    if (owners) d->owners = owners;
    if (!actions || !owners) return FPDFERR_MEMORY;
    fz_outline* entry = bookmark;
    BridgeAction* made = &d->actions[d->actionCount];
    fz_try(ctx) bridgeSetAction(ctx, document, entry->uri, made);
    /* The entry is still recorded, as an action of type 0, and the next ask finds it without
       resolving again. */
    fz_catch(ctx) made->type = 0;
    d->owners[d->actionCount++] = entry;
    *action = made;
    return FPDFERR_SUCCESS;
}

/* ---- search: case-insensitive over the page's characters, line ends included ---- */

static int bridgeFold(int code) {
    /* Only ASCII letters are folded: A matches a, but an accented capital does not match its small
       form. */
    return code < 128 ? tolower(code) : code;
}

/* Compares from one position. A pattern that runs past the last character does not match, and one
   that spans two lines has to contain the line marker itself. */
static int bridgeMatchAt(const StandinPageData* data, const unsigned short* pattern, int at) {
    for (int i = 0; pattern[i]; ++i) {
        if (at + i >= data->charCount) return 0;
        if (bridgeFold(data->chars[at + i].code) != bridgeFold(pattern[i])) return 0;
    }
    return 1;
}

/* The first match from `from` in the direction given, -1 when none. */
static int bridgeFind(const StandinPageData* data, const unsigned short* pattern, int from,
                      int step) {
    /* An empty pattern would match at every position, so it counts as not found. */
    if (!pattern || !pattern[0]) return -1;
    for (int at = from; at >= 0 && at < data->charCount; at += step) {
        if (bridgeMatchAt(data, pattern, at)) return at;
    }
    return -1;
}

/* The copy lets FPDFEMB_FindNext work after the caller has released its own pattern. The text must
   end with a zero unit. */
static unsigned short* bridgeCopyPattern(const unsigned short* pattern) {
    size_t n = 0;
    while (pattern[n]) ++n;
    unsigned short* copy = malloc((n + 1) * sizeof *copy);
    if (copy) memcpy(copy, pattern, (n + 1) * sizeof *copy);
    return copy;
}

BRIDGE_EXPORT FS_RESULT FPDFEMB_QuickSearch(FPDFEMB_DOCUMENT document, int page_index,
                                            const unsigned short* pattern, int flags) {
    (void)flags;
    if (!document || !pattern) return FPDFERR_PARAM;
    /* The page is loaded anew for this one question, so the search position of a page the caller
       has open stays untouched. */
    StandinPage* page = NULL;
    if (FPDFEMB_LoadPage(document, page_index, (FPDFEMB_PAGE*)&page) != FPDFERR_SUCCESS) {
        return FPDFERR_PARAM;
    }
    StandinPageData* data = bridgeText(page);
    int found = data ? bridgeFind(data, pattern, 0, 1) : -1;
    FPDFEMB_ClosePage(page);
    return found >= 0 ? FPDFERR_SUCCESS : FPDFERR_NOTFOUND;
}

BRIDGE_EXPORT FS_RESULT FPDFEMB_FindFrom(FPDFEMB_PAGE page, const unsigned short* pattern,
                                         int from_last, int flags) {
    (void)flags;
    if (!page || !pattern) return FPDFERR_PARAM;
    StandinPageData* data = bridgeText(page);
    if (!data) return FPDFERR_MEMORY;
    unsigned short* copy = bridgeCopyPattern(pattern);
    if (!copy) return FPDFERR_MEMORY;
    /* Freed only after the copy was made, so running out of memory keeps the earlier search
       intact. */
    free((void*)data->pattern);
    data->pattern = copy;
    data->searchPos =
        bridgeFind(data, copy, from_last ? data->charCount - 1 : 0, from_last ? -1 : 1);
    return data->searchPos >= 0 ? FPDFERR_SUCCESS : FPDFERR_NOTFOUND;
}

/* Moves on from the current match. FPDFEMB_FindFrom has to come first, as it stores the pattern. */
static FS_RESULT bridgeFindStep(FPDFEMB_PAGE page, int step) {
    StandinPage* p = page;
    if (!p || !p->data || !p->data->pattern) return FPDFERR_PARAM;
    StandinPageData* data = p->data;
    if (data->searchPos < 0) return FPDFERR_NOTFOUND;
    /* Moves by one character, not by the pattern's length, so matches may overlap: "aa" in "aaa"
       is found at 0 and then at 1. */
    int found = bridgeFind(data, data->pattern, data->searchPos + step, step);
    /* The position stays on the last match, so a caller at the end can still turn round and search
       the other way. */
    if (found < 0) return FPDFERR_NOTFOUND;
    data->searchPos = found;
    return FPDFERR_SUCCESS;
}

BRIDGE_EXPORT FS_RESULT FPDFEMB_FindNext(FPDFEMB_PAGE page) {
    return bridgeFindStep(page, 1);
}
BRIDGE_EXPORT FS_RESULT FPDFEMB_FindPrev(FPDFEMB_PAGE page) {
    return bridgeFindStep(page, -1);
}

BRIDGE_EXPORT int FPDFEMB_GetSearchPos(FPDFEMB_PAGE page) {
    StandinPage* p = page;
    return p && p->data ? p->data->searchPos : -1;
}
