/* A stand-in for the embedded PDF engine, for tests, fuzzers and benchmarks only: the entry
 * points our PDF page rendering calls, written over MuPDF. It exports nothing else of the
 * engine's interface, so the binding also meets a library that lacks some entry points.
 *
 * Page coordinates: hundredths of a point, y growing upwards from the bottom of the page's
 * bounds. Documents are read only through the caller's file-access record. */
#include <limits.h>
#include <math.h>
#include <mupdf/fitz.h>
#include <string.h>

#include "fpdfemb.h"
#include "standin_internal.h"

/* Runs one MuPDF context for the whole process, held in g_ctx, and draws pages into bitmaps the
   caller owns. FPDFEMB_InitEx must come first; then a document is loaded, pages are loaded from
   it, optionally parsed into a display list, and rendered. Pages and documents have to be closed
   before FPDFEMB_Exit, since closing needs the context. MuPDF reports errors by longjmp, so calls
   that may throw sit in fz_try and leave here as result codes. The globals have no lock, so calls
   must not overlap. */
#define STANDIN_EXPORT __attribute__((visibility("default")))
/* The most bytes asked of the caller's file in one ReadBlock call. */
#define STANDIN_READ_CHUNK 4096

static fz_context* g_ctx;
/* Kept by address and used for every block MuPDF allocates or frees, so it must stay usable until
   the context is dropped. */
static FPDFEMB_MEMMGR_EX* g_memory;
static FPDFEMB_FONT_MAPPER* g_fontMapper;
static int g_initCount;
/* Is 1 while the caller's memory functions run, so that FPDFEMB_FreeCaches can tell it was called
   from within one. */
static int g_inAllocation;
static int g_freeCachesCount;
static int g_pageBoxCount;

/* State behind one document's stream. The access record is borrowed from the caller; the buffer
   holds the block read last. */
typedef struct {
    FPDFEMB_FILE_ACCESS* access;
    int64_t size;
    unsigned char buffer[STANDIN_READ_CHUNK];
} StandinStream;

/* Memory goes through the program's record; a failed allocation asks it to make room once. */
static void* standinMalloc(void* user, size_t size) {
    (void)user;
    /* The record takes an unsigned int. Without this test, a request of 4294967312 bytes would be
       cut to 16 and appear to succeed. */
    if (size > UINT_MAX) return NULL;
    g_inAllocation = 1;
    void* p = g_memory->Alloc(g_memory, (unsigned int)size);
    if (!p && g_memory->OutOfMemory) {
        /* The callback may call FPDFEMB_FreeCaches; the flag is still set then, so the store is
           not emptied in the middle of an allocation. */
        g_memory->OutOfMemory(g_memory);
        p = g_memory->Alloc(g_memory, (unsigned int)size);
    }
    g_inAllocation = 0;
    return p;
}

static void* standinRealloc(void* user, void* old, size_t size) {
    (void)user;
    if (size > UINT_MAX) return NULL;
    g_inAllocation = 1;
    /* The second try below passes the same old pointer, so the record's Realloc must leave the old
       block alone when it fails, as the C function does. */
    void* p = g_memory->Realloc(g_memory, old, (unsigned int)size);
    if (!p && g_memory->OutOfMemory) {
        g_memory->OutOfMemory(g_memory);
        p = g_memory->Realloc(g_memory, old, (unsigned int)size);
    }
    g_inAllocation = 0;
    return p;
}

static void standinFree(void* user, void* p) {
    (void)user;
    /* The record is not bothered with NULL pointers. */
    if (p) g_memory->Free(g_memory, p);
}

/* Fonts a document does not embed are asked of the program's font mapper first. */
static fz_font* standinLoadSystemFont(fz_context* ctx, const char* name, int bold, int italic,
                                      int needs_exact_metrics) {
    (void)needs_exact_metrics;
    /* With no answer from here, MuPDF goes on to its own substitute fonts. */
    if (!g_fontMapper || !g_fontMapper->MapFont) return NULL;
    unsigned int flags = italic ? 64u : 0u;
    if (strstr(name, "Courier") || strstr(name, "Mono")) flags |= 1u;
    /* A name with both Sans and Serif in it does not count as Serif: "DejaVu Serif" sets this
       flag, "MS Sans Serif" does not. */
    if (strstr(name, "Times") || (strstr(name, "Serif") && !strstr(name, "Sans"))) flags |= 2u;
    char path[FPDFEMB_FONT_PATH_SIZE];
    memset(path, 0, sizeof path);
    int face = 0;
    if (!g_fontMapper->MapFont(g_fontMapper, name, 0, flags, bold ? 700 : 400, path, &face)) {
        return NULL;
    }
    /* Ends the path even if the mapper filled the whole buffer. */
    path[sizeof path - 1] = 0;
    fz_font* font = NULL;
    fz_try(ctx) font = fz_new_font_from_file(ctx, name, path, face, 0);
    /* A mapped file that cannot be opened as a font is treated as no answer rather than failing
       the page. */
    fz_catch(ctx) font = NULL;
    return font;
}

STANDIN_EXPORT FS_RESULT FPDFEMB_InitEx(FPDFEMB_MEMMGR_EX* memory) {
    /* Starting again while running succeeds and ignores the new record, since existing blocks
       belong to the first one. */
    if (g_ctx) return FPDFERR_SUCCESS;
    if (!memory || !memory->Alloc || !memory->Realloc || !memory->Free) return FPDFERR_PARAM;
    ++g_initCount;
    /* Must be set before the context is created, because that already allocates through
       standinMalloc. */
    g_memory = memory;
    fz_alloc_context alloc = {NULL, standinMalloc, standinRealloc, standinFree};
    /* No lock functions are given, so MuPDF expects this context to be used by one thread at a
       time. */
    g_ctx = fz_new_context(&alloc, NULL, FZ_STORE_DEFAULT);
    if (!g_ctx) return FPDFERR_MEMORY;
    fz_try(g_ctx) fz_register_document_handlers(g_ctx);
    fz_catch(g_ctx) {
        fz_drop_context(g_ctx);
        /* Back to NULL, so the engine counts as stopped and a later start can try again. */
        g_ctx = NULL;
        return FPDFERR_ERROR;
    }
    /* The hook looks at g_fontMapper when a font is needed, so the mapper may be set after this. */
    fz_install_load_system_font_funcs(g_ctx, standinLoadSystemFont, NULL, NULL);
    return FPDFERR_SUCCESS;
}

fz_context* fpdfemb_standin_context(void) { return g_ctx; }

/* How often the engine was started in this process (for tests). */
STANDIN_EXPORT int fpdfemb_standin_init_count(void) { return g_initCount; }

/* These loaders change nothing, so they may be called in any order, even before the engine starts. */
STANDIN_EXPORT void FPDFEMB_LoadJbig2Decoder(void) {}
STANDIN_EXPORT void FPDFEMB_LoadJpeg2000Decoder(void) {}
STANDIN_EXPORT void FPDFEMB_LoadCMap_CNS(void) {}
STANDIN_EXPORT void FPDFEMB_LoadCMap_GB(void) {}
STANDIN_EXPORT void FPDFEMB_LoadCMap_Japan(void) {}
STANDIN_EXPORT void FPDFEMB_LoadCMap_Korea(void) {}

STANDIN_EXPORT FS_RESULT FPDFEMB_SetFontMapper(FPDFEMB_FONT_MAPPER* mapper) {
    /* Kept by address, so the mapper must outlive its use; NULL removes it. FPDFEMB_Exit clears
       it, so it has to be set again after a restart. */
    g_fontMapper = mapper;
    return FPDFERR_SUCCESS;
}

/* How often the program freed the engine's caches (for tests). */
STANDIN_EXPORT int fpdfemb_standin_free_caches_count(void) { return g_freeCachesCount; }

STANDIN_EXPORT FS_RESULT FPDFEMB_FreeCaches(void) {
    ++g_freeCachesCount;
    /* Inside an allocation MuPDF is already freeing what it can. */
    if (g_ctx && !g_inAllocation) fz_empty_store(g_ctx);
    return FPDFERR_SUCCESS;
}

STANDIN_EXPORT int FPDFEMB_GetExtralMemoryUsedSize(void) { return 0; }

/* A second call does nothing, so an explicit exit followed by the one at library unload is fine.
   Dropping the context frees through g_memory, which must still work at that point. */
STANDIN_EXPORT void FPDFEMB_Exit(void) {
    if (!g_ctx) return;
    fz_drop_context(g_ctx);
    g_ctx = NULL;
    g_fontMapper = NULL;
}

/* Refills the buffer and returns its first byte, as MuPDF expects of a stream. A file of 10000
   bytes is read as 4096, 4096 and 1808. */
static int standinStreamNext(fz_context* ctx, fz_stream* stm, size_t max) {
    (void)max;
    StandinStream* state = stm->state;
    if (stm->pos >= state->size) return EOF;
    int64_t n = state->size - stm->pos;
    if (n > STANDIN_READ_CHUNK) n = STANDIN_READ_CHUNK;
    if (state->access->ReadBlock(state->access, state->buffer, (unsigned int)stm->pos,
                                 (unsigned int)n) != FPDFERR_SUCCESS) {
        /* Jumps to the nearest fz_try, so a failed read while loading ends as FPDFERR_FORMAT. */
        fz_throw(ctx, FZ_ERROR_GENERIC, "read of %d bytes at %lld failed", (int)n,
                 (long long)stm->pos);
    }
    stm->rp = state->buffer;
    stm->wp = state->buffer + n;
    /* pos is the file offset of the buffer's end, not of the next byte; the seek function counts
       on that. */
    stm->pos += n;
    return *stm->rp++;
}

static void standinStreamSeek(fz_context* ctx, fz_stream* stm, int64_t offset, int whence) {
    (void)ctx;
    StandinStream* state = stm->state;
    /* Takes off what is buffered but unread: with pos at 8192 and 4000 bytes left, the reader
       stands at 4192. */
    int64_t current = stm->pos - (stm->wp - stm->rp);
    int64_t target = whence == SEEK_END ? state->size + offset
                     : whence == SEEK_CUR ? current + offset
                                          : offset;
    if (target < 0) target = 0;
    if (target > state->size) target = state->size;
    stm->pos = target;
    /* Empties the buffer, so the next read fetches from the new position instead of serving old
       bytes. */
    stm->rp = stm->wp = state->buffer;
}

/* Frees only the state; the file-access record stays with the caller. */
static void standinStreamDrop(fz_context* ctx, void* state) { fz_free(ctx, state); }

/* Opens the document in one go over the caller's file. The record is kept by the stream, so it
   must stay valid until the document is closed. On failure the document argument is left
   untouched. */
STANDIN_EXPORT FS_RESULT FPDFEMB_StartLoadDocument(FPDFEMB_FILE_ACCESS* file, const char* password,
                                                   FPDFEMB_DOCUMENT* document, FPDFEMB_PAUSE pause) {
    (void)pause;
    if (!g_ctx) return FPDFERR_STATUS;
    if (!file || !file->GetSize || !file->ReadBlock || !document) return FPDFERR_PARAM;
    fz_context* ctx = g_ctx;
    fz_stream* stm = NULL;
    fz_document* doc = NULL;
    FS_RESULT result = FPDFERR_SUCCESS;
    fz_var(stm);
    fz_var(doc);
    fz_var(result);
    fz_try(ctx) {
        StandinStream* state = fz_malloc_struct(ctx, StandinStream);
        state->access = file;
        state->size = file->GetSize(file);
        stm = fz_new_stream(ctx, state, standinStreamNext, standinStreamDrop);
        stm->seek = standinStreamSeek;
        doc = fz_open_document_with_stream(ctx, "application/pdf", stm);
        if (fz_needs_password(ctx, doc) &&
            !fz_authenticate_password(ctx, doc, password ? password : "")) {
            result = FPDFERR_PASSWORD;
        } else {
            /* The count is not used; asking for it makes an unreadable page tree fail here instead
               of at the first page. */
            fz_count_pages(ctx, doc);
        }
    }
    /* The document holds its own reference to the stream, so this one is dropped on success as
       well. */
    fz_always(ctx) fz_drop_stream(ctx, stm);
    fz_catch(ctx) result = FPDFERR_FORMAT;
    if (result != FPDFERR_SUCCESS) {
        fz_drop_document(ctx, doc);
        return result;
    }
    *document = doc;
    return FPDFERR_SUCCESS;
}

/* Gives 0 for an error as well as for no pages, so FPDFEMB_LoadPage then refuses every index. */
STANDIN_EXPORT int FPDFEMB_GetPageCount(FPDFEMB_DOCUMENT document) {
    if (!g_ctx || !document) return 0;
    int count = 0;
    fz_var(count);
    fz_try(g_ctx) count = fz_count_pages(g_ctx, document);
    fz_catch(g_ctx) count = 0;
    return count;
}

STANDIN_EXPORT FS_RESULT FPDFEMB_CloseDocument(FPDFEMB_DOCUMENT document) {
    if (!g_ctx || !document) return FPDFERR_PARAM;
    /* Has to come before the drop, as the kept outline is looked up by the document's address. */
    fpdfemb_standin_forget_document(document);
    fz_drop_document(g_ctx, document);
    return FPDFERR_SUCCESS;
}

STANDIN_EXPORT FS_RESULT FPDFEMB_LoadPage(FPDFEMB_DOCUMENT document, int index,
                                          FPDFEMB_PAGE* page) {
    if (!g_ctx || !document || !page) return FPDFERR_PARAM;
    if (index < 0 || index >= FPDFEMB_GetPageCount(document)) return FPDFERR_PARAM;
    fz_context* ctx = g_ctx;
    StandinPage* result = NULL;
    fz_var(result);
    fz_try(ctx) {
        /* The memory comes zeroed, so list and data start as NULL and the cleanup below may drop a
           page that was not loaded. */
        result = fz_malloc_struct(ctx, StandinPage);
        result->page = fz_load_page(ctx, document, index);
        /* Measured once and kept; sizes, coordinate flips and the render matrix all read this
           value. */
        result->bound = fz_bound_page(ctx, result->page);
    }
    fz_catch(ctx) {
        if (result) fz_drop_page(ctx, result->page);
        fz_free(ctx, result);
        return FPDFERR_FORMAT;
    }
    *page = result;
    return FPDFERR_SUCCESS;
}

STANDIN_EXPORT FS_RESULT FPDFEMB_ClosePage(FPDFEMB_PAGE page) {
    if (!g_ctx || !page) return FPDFERR_PARAM;
    StandinPage* p = page;
    /* The gathered data hangs off the page's struct, so it has to be freed before the struct. */
    fpdfemb_standin_drop_page_data(p);
    fz_drop_display_list(g_ctx, p->list);
    fz_drop_page(g_ctx, p->page);
    fz_free(g_ctx, p);
    return FPDFERR_SUCCESS;
}

/* Records the page's drawing into a display list that later renders replay. Parsing is optional,
   as drawing without a list runs the page directly. */
STANDIN_EXPORT FS_RESULT FPDFEMB_StartParse(FPDFEMB_PAGE page, int text_only, FPDFEMB_PAUSE pause) {
    (void)text_only;
    (void)pause;
    if (!g_ctx || !page) return FPDFERR_PARAM;
    StandinPage* p = page;
    if (p->list) return FPDFERR_STATUS; /* parsed already */
    FS_RESULT result = FPDFERR_SUCCESS;
    fz_try(g_ctx) p->list = fz_new_display_list_from_page(g_ctx, p->page);
    fz_catch(g_ctx) result = FPDFERR_FORMAT;
    return result;
}

static int hundredths(float points) { return (int)lroundf(points * 100.0f); }

/* How often page boxes were asked for (for tests). */
STANDIN_EXPORT int fpdfemb_standin_page_box_count(void) { return g_pageBoxCount; }

/* Sideways the box keeps the page's own bounds, but vertically it starts at 0. Bounds of 10 to 605
   by 0 to 792 give left 1000, right 60500, bottom 0 and top 79200. */
STANDIN_EXPORT FS_RESULT FPDFEMB_GetPageBBox(FPDFEMB_PAGE page, FPDFEMB_RECT* rect) {
    ++g_pageBoxCount;
    if (!page || !rect) return FPDFERR_PARAM;
    StandinPage* p = page;
    rect->left = hundredths(p->bound.x0);
    rect->right = hundredths(p->bound.x1);
    rect->bottom = 0;
    rect->top = hundredths(p->bound.y1 - p->bound.y0);
    return FPDFERR_SUCCESS;
}

/* Finds the box around everything drawn by running the page into a device that only measures. The
   results are coordinates of that box's edges, not distances from the page's edges. */
STANDIN_EXPORT FS_RESULT FPDFEMB_GetContentMargin(FPDFEMB_PAGE page, int* left, int* top,
                                                  int* right, int* bottom,
                                                  unsigned int background) {
    (void)background;
    if (!g_ctx || !page || !left || !top || !right || !bottom) return FPDFERR_PARAM;
    StandinPage* p = page;
    fz_rect content = fz_empty_rect;
    fz_device* dev = NULL;
    FS_RESULT result = FPDFERR_SUCCESS;
    fz_var(dev);
    fz_try(g_ctx) {
        dev = fz_new_bbox_device(g_ctx, &content);
        if (p->list) {
            fz_run_display_list(g_ctx, p->list, dev, fz_identity, fz_infinite_rect, NULL);
        } else {
            fz_run_page(g_ctx, p->page, dev, fz_identity, NULL);
        }
        fz_close_device(g_ctx, dev);
    }
    fz_always(g_ctx) fz_drop_device(g_ctx, dev);
    fz_catch(g_ctx) result = FPDFERR_FORMAT;
    if (result != FPDFERR_SUCCESS) return result;
    /* A page that draws nothing gives four zeros and still succeeds. */
    if (fz_is_empty_rect(content)) {
        *left = *top = *right = *bottom = 0;
        return FPDFERR_SUCCESS;
    }
    *left = hundredths(content.x0);
    *right = hundredths(content.x1);
    *top = hundredths(p->bound.y1 - content.y0);
    *bottom = hundredths(p->bound.y1 - content.y1);
    return FPDFERR_SUCCESS;
}

/* Wraps the caller's pixels without copying or clearing them. The buffer must outlive the bitmap,
   and any background has to be painted in beforehand. */
STANDIN_EXPORT FS_RESULT FPDFEMB_CreateDIB(int width, int height, int format, void* buffer,
                                           int stride, FPDFEMB_BITMAP* bitmap) {
    if (!g_ctx || !buffer || !bitmap || width <= 0 || height <= 0) return FPDFERR_PARAM;
    fz_colorspace* cs = NULL;
    int alpha = 1;
    int n = 4;
    switch (format) {
        /* The x formats are handled like those with alpha, so the fourth byte is written as alpha
           too. */
        case FPDFDIB_BGRx:
        case FPDFDIB_BGRA:
            cs = fz_device_bgr(g_ctx);
            break;
        case FPDFDIB_RGBx:
        case FPDFDIB_RGBA:
            cs = fz_device_rgb(g_ctx);
            break;
        case FPDFDIB_RGB:
            cs = fz_device_rgb(g_ctx);
            alpha = 0;
            n = 3;
            break;
        case FPDFDIB_8BPP:
            cs = fz_device_gray(g_ctx);
            alpha = 0;
            n = 1;
            break;
        default:
            return FPDFERR_PARAM;
    }
    /* Computed in 64 bits, because a width of 600000000 at 4 bytes is more than an int can hold. */
    if ((int64_t)stride < (int64_t)width * n) return FPDFERR_PARAM;
    fz_pixmap* pix = NULL;
    fz_var(cs);
    fz_var(alpha);
    fz_try(g_ctx) pix = fz_new_pixmap_with_data(g_ctx, cs, width, height, NULL, alpha, stride,
                                                buffer);
    /* Returning is allowed in fz_catch; a return inside fz_try would skip the clean-up of MuPDF's
       exception stack. */
    fz_catch(g_ctx) return FPDFERR_MEMORY;
    *bitmap = pix;
    return FPDFERR_SUCCESS;
}

STANDIN_EXPORT FS_RESULT FPDFEMB_DestroyDIB(FPDFEMB_BITMAP bitmap) {
    if (!g_ctx || !bitmap) return FPDFERR_PARAM;
    /* Releases the wrapper only; the pixels remain the caller's. */
    fz_drop_pixmap(g_ctx, bitmap);
    return FPDFERR_SUCCESS;
}

/* The page's bounds rotated by quarter turns and scaled into the box (x, y, width, height). */
static fz_matrix standinPageMatrix(const StandinPage* p, int x, int y, int width, int height,
                                   int rotate) {
    /* Brings negative and large turns into 0 to 3: -1 becomes 3 and 5 becomes 1. */
    fz_matrix m = fz_rotate(90.0f * (float)(((rotate % 4) + 4) % 4));
    fz_rect turned = fz_transform_rect(p->bound, m);
    float w = turned.x1 - turned.x0;
    float h = turned.y1 - turned.y0;
    /* Turning moves the page off the origin, so it is shifted back before scaling. A 600 by 800
       page turned once spans x from -800 to 0 and is moved right by 800. */
    m = fz_concat(m, fz_translate(-turned.x0, -turned.y0));
    /* Width and height are those after the turn, so that page fills a box of 400 by 300 at scale
       0.5. A page without extent gets scale 0 instead of a division by zero. */
    m = fz_concat(m, fz_scale(w > 0 ? (float)width / w : 0, h > 0 ? (float)height / h : 0));
    return fz_concat(m, fz_translate((float)x, (float)y));
}

/* Draws the page, scaled into the given box, onto the bitmap. The box may reach outside it: a
   start_x of -256 on a bitmap 256 wide shows the second column of tiles. */
STANDIN_EXPORT FS_RESULT FPDFEMB_StartRender(FPDFEMB_BITMAP bitmap, FPDFEMB_PAGE page,
                                             int start_x, int start_y, int size_x, int size_y,
                                             int rotate, int flags, FPDFEMB_RECT* clip,
                                             FPDFEMB_PAUSE pause) {
    (void)flags;
    if (!g_ctx || !bitmap || !page || size_x <= 0 || size_y <= 0) return FPDFERR_PARAM;
    /* A pause record is asked before drawing and once more after: a stop asked for before
     * or during the render ends it without a complete picture. */
    if (fpdfemb_standin_pause_now(pause)) return FPDFERR_STATUS;
    fz_pixmap* pix = bitmap;
    StandinPage* p = page;
    fz_irect area = fz_pixmap_bbox(g_ctx, pix);
    /* The clip is in bitmap pixels with y downwards, so its top is the smaller number, unlike in
       page rectangles. */
    if (clip) area = fz_intersect_irect(area, fz_make_irect(clip->left, clip->top, clip->right,
                                                            clip->bottom));
    /* Nothing to draw is a success, not an error. */
    if (fz_is_empty_irect(area)) return FPDFERR_SUCCESS;
    fz_matrix ctm = standinPageMatrix(p, start_x, start_y, size_x, size_y, rotate);
    fz_device* dev = NULL;
    FS_RESULT result = FPDFERR_SUCCESS;
    fz_var(dev);
    fz_try(g_ctx) {
        /* The device gets the identity because the page matrix is passed with the run; giving it
           in both places would apply it twice. */
        dev = fz_new_draw_device_with_bbox(g_ctx, fz_identity, pix, &area);
        if (p->list) {
            fz_run_display_list(g_ctx, p->list, dev, ctm, fz_rect_from_irect(area), NULL);
        } else {
            fz_run_page(g_ctx, p->page, dev, ctm, NULL);
        }
        fz_close_device(g_ctx, dev);
    }
    fz_always(g_ctx) fz_drop_device(g_ctx, dev);
    fz_catch(g_ctx) result = FPDFERR_ERROR;
    if (result == FPDFERR_SUCCESS && fpdfemb_standin_pause_now(pause)) result = FPDFERR_STATUS;
    return result;
}

STANDIN_EXPORT void FPDFEMB_PageToDevicePoint(FPDFEMB_PAGE page, int start_x, int start_y,
                                              int size_x, int size_y, int rotate,
                                              FPDFEMB_POINT* point) {
    if (!page || !point) return;
    StandinPage* p = page;
    /* Undoes the upward y before the matrix. On a page of 600 by 800 shown at 300 by 400, the
       point (30000, 20000) becomes (300, 600) and then pixel (150, 300). */
    fz_point at = fz_make_point(point->x / 100.0f, p->bound.y1 - point->y / 100.0f);
    at = fz_transform_point(at, standinPageMatrix(p, start_x, start_y, size_x, size_y, rotate));
    /* The result overwrites the input, so a caller that still needs the page coordinates has to
       keep a copy. */
    point->x = (int)lroundf(at.x);
    point->y = (int)lroundf(at.y);
}

/* Unloading the library ends the engine, so nothing it holds outlives it. */
__attribute__((destructor)) static void standinUnload(void) { FPDFEMB_Exit(); }
