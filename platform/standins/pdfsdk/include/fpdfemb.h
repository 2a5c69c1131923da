/* The embedded PDF engine's C interface as our PDF page rendering calls it: status codes,
 * handles, the records the engine calls back through (memory, file access, font mapping) and
 * the 32 entry points. The renderer binds these names at run time; nothing links them. */
#ifndef QZ_FPDFEMB_H
#define QZ_FPDFEMB_H

#ifdef __cplusplus
extern "C" {
#endif

/* Status results: 0 is success. */
typedef int FS_RESULT;
#define FPDFERR_SUCCESS 0
#define FPDFERR_MEMORY 1
#define FPDFERR_ERROR 2
#define FPDFERR_PASSWORD 3
#define FPDFERR_FORMAT 4
#define FPDFERR_FILE 5
#define FPDFERR_PARAM 6
#define FPDFERR_STATUS 7 /* a progressive step that needs no further calls */

typedef void* FPDFEMB_DOCUMENT;
typedef void* FPDFEMB_PAGE;
typedef void* FPDFEMB_BITMAP;
typedef void* FPDFEMB_BOOKMARK;
typedef void* FPDFEMB_PAUSE;

/* Bitmap formats of FPDFEMB_CreateDIB. */
#define FPDFDIB_BGRx 2
#define FPDFDIB_BGRA 3
#define FPDFDIB_8BPP 4
#define FPDFDIB_RGB 5
#define FPDFDIB_RGBx 6
#define FPDFDIB_RGBA 7

/* Render flags of FPDFEMB_StartRender. */
#define FPDFEMB_ANNOT 2

typedef struct FPDFEMB_RECT {
    int left;
    int top;
    int right;
    int bottom;
} FPDFEMB_RECT;

typedef struct FPDFEMB_POINT {
    int x;
    int y;
} FPDFEMB_POINT;

/* The program's memory functions; the engine calls OutOfMemory when an allocation fails. */
typedef struct FPDFEMB_MEMMGR_EX {
    int size; /* the byte size of this record */
    void* (*Alloc)(struct FPDFEMB_MEMMGR_EX* record, unsigned int size);
    FS_RESULT (*OutOfMemory)(struct FPDFEMB_MEMMGR_EX* record);
    void* (*Realloc)(struct FPDFEMB_MEMMGR_EX* record, void* pointer, unsigned int new_size);
    void* reserved1;
    void* reserved2;
    void (*Free)(struct FPDFEMB_MEMMGR_EX* record, void* pointer);
    void* reserved3;
} FPDFEMB_MEMMGR_EX;

/* How the engine reads a document: its total size and blocks at any offset. ReadBlock answers
 * 0 only when exactly `size` bytes from `offset` were placed in the buffer. */
typedef struct FPDFEMB_FILE_ACCESS {
    unsigned int (*GetSize)(struct FPDFEMB_FILE_ACCESS* record);
    FS_RESULT (*ReadBlock)
    (struct FPDFEMB_FILE_ACCESS* record, void* buffer, unsigned int offset, unsigned int size);
    void* user;
} FPDFEMB_FILE_ACCESS;

/* The size of the path buffer that MapFont fills (its terminating NUL included). */
#define FPDFEMB_FONT_PATH_SIZE 512

/* Asked for a font file when a document's font is not embedded: 1 with a path (and a face
 * index) when the program has one, 0 otherwise. Flags are the font descriptor's (1 fixed pitch,
 * 2 serif, 64 italic). */
typedef struct FPDFEMB_FONT_MAPPER {
    int (*MapFont)(struct FPDFEMB_FONT_MAPPER* record, const char* name, int charset,
                   unsigned int flags, int weight, char* path, int* face_index);
    void* user;
} FPDFEMB_FONT_MAPPER;

typedef struct FPDFEMB_CHAR_INFO {
    int unicode;
    int charcode;
    int reserved;
    FPDFEMB_RECT box;
    FPDFEMB_POINT origin; /* the glyph's origin on its baseline */
} FPDFEMB_CHAR_INFO;

FS_RESULT FPDFEMB_Bookmark_GetFirstChild(FPDFEMB_DOCUMENT document, FPDFEMB_BOOKMARK parent,
                                         FPDFEMB_BOOKMARK* child);
FS_RESULT FPDFEMB_Bookmark_GetNextSibling(FPDFEMB_DOCUMENT document, FPDFEMB_BOOKMARK bookmark,
                                          FPDFEMB_BOOKMARK* sibling);
FS_RESULT FPDFEMB_Bookmark_GetPage(FPDFEMB_DOCUMENT document, FPDFEMB_BOOKMARK bookmark,
                                   int* page_index);
FS_RESULT FPDFEMB_Bookmark_GetTitle(FPDFEMB_BOOKMARK bookmark, void* buffer, unsigned int* size);
FS_RESULT FPDFEMB_CloseDocument(FPDFEMB_DOCUMENT document);
FS_RESULT FPDFEMB_ClosePage(FPDFEMB_PAGE page);
FS_RESULT FPDFEMB_CreateDIB(int width, int height, int format, void* buffer, int stride,
                            FPDFEMB_BITMAP* bitmap);
FS_RESULT FPDFEMB_DestroyDIB(FPDFEMB_BITMAP bitmap);
void FPDFEMB_Exit(void);
FS_RESULT FPDFEMB_FreeCaches(void);
FS_RESULT FPDFEMB_GetCharCount(FPDFEMB_PAGE page, int* count);
FS_RESULT FPDFEMB_GetCharInfo(FPDFEMB_PAGE page, int index, FPDFEMB_CHAR_INFO* info);
FS_RESULT FPDFEMB_GetContentMargin(FPDFEMB_PAGE page, int* left, int* top, int* right, int* bottom,
                                   unsigned int background);
FS_RESULT FPDFEMB_GetDocInfoString(FPDFEMB_DOCUMENT document, const char* key, void* buffer,
                                   unsigned int* size);
int FPDFEMB_GetExtralMemoryUsedSize(void);
FS_RESULT FPDFEMB_GetPageBBox(FPDFEMB_PAGE page, FPDFEMB_RECT* rect);
int FPDFEMB_GetPageCount(FPDFEMB_DOCUMENT document);
FS_RESULT FPDFEMB_GetPageLabel(FPDFEMB_DOCUMENT document, int page_index, void* buffer,
                               unsigned int* size);
FS_RESULT FPDFEMB_InitEx(FPDFEMB_MEMMGR_EX* memory);
void FPDFEMB_LoadCMap_CNS(void);
void FPDFEMB_LoadCMap_GB(void);
void FPDFEMB_LoadCMap_Japan(void);
void FPDFEMB_LoadCMap_Korea(void);
void FPDFEMB_LoadJbig2Decoder(void);
void FPDFEMB_LoadJpeg2000Decoder(void);
FS_RESULT FPDFEMB_LoadPage(FPDFEMB_DOCUMENT document, int index, FPDFEMB_PAGE* page);
FS_RESULT FPDFEMB_PageLabelToPageNum(FPDFEMB_DOCUMENT document, const void* label, int* page_index);
void FPDFEMB_PageToDevicePoint(FPDFEMB_PAGE page, int start_x, int start_y, int size_x, int size_y,
                               int rotate, FPDFEMB_POINT* point);
FS_RESULT FPDFEMB_SetFontMapper(FPDFEMB_FONT_MAPPER* mapper);
FS_RESULT FPDFEMB_StartLoadDocument(FPDFEMB_FILE_ACCESS* file, const char* password,
                                    FPDFEMB_DOCUMENT* document, FPDFEMB_PAUSE pause);
FS_RESULT FPDFEMB_StartParse(FPDFEMB_PAGE page, int text_only, FPDFEMB_PAUSE pause);
FS_RESULT FPDFEMB_StartRender(FPDFEMB_BITMAP bitmap, FPDFEMB_PAGE page, int start_x, int start_y,
                              int size_x, int size_y, int rotate, int flags, FPDFEMB_RECT* clip,
                              FPDFEMB_PAUSE pause);

/* Entry points the PDF reader bridge (libpdfbridge) links: process set-up with a plain memory
 * record, page geometry, text, web links found in the text, link annotations and their
 * actions, outline actions and text search. */
typedef void* FPDFEMB_TEXTPAGE;
typedef void* FPDFEMB_WEBLINKS;
typedef void* FPDFEMB_ACTION;

/* The program's memory functions: allocate, allocate without retry, resize and free. */
typedef struct FPDFEMB_MEMMGR {
    void* (*Alloc)(struct FPDFEMB_MEMMGR* record, unsigned int size);
    void* (*AllocNL)(struct FPDFEMB_MEMMGR* record, unsigned int size);
    void* (*Realloc)(struct FPDFEMB_MEMMGR* record, void* pointer, unsigned int new_size);
    void (*Free)(struct FPDFEMB_MEMMGR* record, void* pointer);
} FPDFEMB_MEMMGR;

/* A pause record: the engine asks NeedPauseNow while it works; non-zero ends the step with a
 * non-zero status. Passed where FPDFEMB_PAUSE is asked for. */
typedef struct FPDFEMB_PAUSE_HANDLER {
    int (*NeedPauseNow)(struct FPDFEMB_PAUSE_HANDLER* record);
    void* user;
} FPDFEMB_PAUSE_HANDLER;

/* Action types of FPDFEMB_Action_GetType. */
#define FPDFEMB_ACTION_GOTO 1 /* data: the destination page index (int) */
#define FPDFEMB_ACTION_URI 3  /* data: a pointer to the URL text, the text following */

#define FPDFERR_NOTFOUND 9 /* a search found nothing more */

FS_RESULT FPDFEMB_Init(FPDFEMB_MEMMGR* memory);
void FPDFEMB_SetFileBufferSize(int size);
void FPDFEMB_SetHalftoneLimit(int limit);
FS_RESULT FPDFEMB_GetPageSize(FPDFEMB_PAGE page, int* width, int* height);
FS_RESULT FPDFEMB_GetPageRotation(FPDFEMB_PAGE page, int* degrees);
FS_RESULT FPDFEMB_Text_LoadPage(FPDFEMB_PAGE page, FPDFEMB_TEXTPAGE* text_page);
FS_RESULT FPDFEMB_Text_CloseTextPage(FPDFEMB_TEXTPAGE text_page);
FS_RESULT FPDFEMB_PageLink_ExtractWebLinks(FPDFEMB_TEXTPAGE text_page, FPDFEMB_WEBLINKS* links);
FS_RESULT FPDFEMB_PageLink_DiscardWebLinks(FPDFEMB_WEBLINKS links);
FS_RESULT FPDFEMB_PageLink_GetCount(FPDFEMB_WEBLINKS links, int* count);
FS_RESULT FPDFEMB_PageLink_GetDest(FPDFEMB_WEBLINKS links, int index, void* buffer,
                                   unsigned int* size);
FS_RESULT FPDFEMB_PageLink_GetAreaCount(FPDFEMB_WEBLINKS links, int index, int* count);
FS_RESULT FPDFEMB_PageLink_GetArea(FPDFEMB_WEBLINKS links, int index, int area,
                                   FPDFEMB_POINT* corners);
FS_RESULT FPDFEMB_Link_GetCount(FPDFEMB_PAGE page, int* count, int reserved);
FS_RESULT FPDFEMB_Link_GetAction(FPDFEMB_PAGE page, int index, FPDFEMB_ACTION* action);
FS_RESULT FPDFEMB_Link_GetAreaCount(FPDFEMB_PAGE page, int index, int* count);
FS_RESULT FPDFEMB_Link_GetArea(FPDFEMB_PAGE page, int index, int area, FPDFEMB_POINT* corners);
FS_RESULT FPDFEMB_Action_GetType(FPDFEMB_DOCUMENT document, FPDFEMB_ACTION action, int* type,
                                 unsigned int* data_size);
FS_RESULT FPDFEMB_Action_GetData(FPDFEMB_DOCUMENT document, FPDFEMB_ACTION action,
                                 void* buffer);
FS_RESULT FPDFEMB_Bookmark_GetAction(FPDFEMB_DOCUMENT document, FPDFEMB_BOOKMARK bookmark,
                                     FPDFEMB_ACTION* action);
FS_RESULT FPDFEMB_QuickSearch(FPDFEMB_DOCUMENT document, int page_index,
                              const unsigned short* pattern, int flags);
FS_RESULT FPDFEMB_FindFrom(FPDFEMB_PAGE page, const unsigned short* pattern, int from_last,
                           int flags);
FS_RESULT FPDFEMB_FindNext(FPDFEMB_PAGE page);
FS_RESULT FPDFEMB_FindPrev(FPDFEMB_PAGE page);
int FPDFEMB_GetSearchPos(FPDFEMB_PAGE page);

#ifdef __cplusplus
}
#endif

#endif /* QZ_FPDFEMB_H */
