/* What the stand-in's source files share: the page record, the context and the hooks that
 * release the text, link and outline data kept beside pages and documents. */
#ifndef QZ_FPDFEMB_STANDIN_INTERNAL_H
#define QZ_FPDFEMB_STANDIN_INTERNAL_H

#include <mupdf/fitz.h>

typedef struct StandinPageData StandinPageData;

typedef struct {
    fz_page* page;
    fz_display_list* list;
    fz_rect bound;
    StandinPageData* data; /* text, search and links, made on first use */
} StandinPage;

fz_context* fpdfemb_standin_context(void);
void fpdfemb_standin_drop_page_data(StandinPage* page);
void fpdfemb_standin_forget_document(void* document);
/* 1 when a pause record (or none: 0) asks the running step to stop now. */
int fpdfemb_standin_pause_now(void* pause);

#endif
