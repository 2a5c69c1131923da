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

#ifdef __cplusplus
}
#endif

#endif /* QZ_FPDFEMB_H */
