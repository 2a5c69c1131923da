// The document outline flattened in document order, outline entries, and text search forwards
// and backwards with the search-stop request.
#include <cstdlib>
#include <utility>
#include <vector>

#include "bridge_internal.h"

namespace {

// Walks the outline in document order (an entry, its children, then its next sibling) without
// recursion; the caps end the walk of a cyclic or runaway outline.
template <typename Visit>
void walkOutline(FPDFEMB_DOCUMENT document, Visit visit) {
    // A stack of entries still to visit, each with its depth; the top level has depth 0.
    std::vector<std::pair<FPDFEMB_BOOKMARK, int>> pending;
    FPDFEMB_BOOKMARK first = nullptr;
    if (FPDFEMB_Bookmark_GetFirstChild(document, nullptr, &first) == 0 && first != nullptr) {
        pending.emplace_back(first, 0);
    }
    int visited = 0;
    while (!pending.empty() && visited < kMaxOutlineEntries) {
        const auto [entry, depth] = pending.back();
        pending.pop_back();
        visit(entry);
        ++visited;
        // The sibling is pushed before the child so that the child is popped first. For A with
        // child A1 and sibling B, the stack holds B then A1, and the visits run A, A1, B.
        FPDFEMB_BOOKMARK next = nullptr;
        if (FPDFEMB_Bookmark_GetNextSibling(document, entry, &next) == 0 && next != nullptr) {
            pending.emplace_back(next, depth);
        }
        FPDFEMB_BOOKMARK child = nullptr;
        if (depth + 1 < kMaxOutlineDepth &&
            FPDFEMB_Bookmark_GetFirstChild(document, entry, &child) == 0 && child != nullptr) {
            pending.emplace_back(child, depth + 1);
        }
    }
}

}  // namespace

// Returns 0 when the entry may be listed, the engine's error code, or -1 when the action is not of
// type 1. A zero result can still leave the record blank, as when the title is empty, over 1048576
// bytes or cannot be allocated.
int getBookmarkInfo(void* docHandle, void* entry, BOOKMARK_TOC* out) {
    *out = BOOKMARK_TOC{};
    FPDFEMB_ACTION action = nullptr;
    int result = FPDFEMB_Bookmark_GetAction(docHandle, entry, &action);
    if (result != 0) return result;
    int type = 0;
    if (FPDFEMB_Action_GetType(docHandle, action, &type, nullptr) != 0 || type != 1) return -1;
    int page = 0;
    FPDFEMB_Bookmark_GetPage(docHandle, entry, &page);
    unsigned int size = 0;
    // The first call passes no buffer and just asks for the size; the second one below fills the
    // title.
    result = FPDFEMB_Bookmark_GetTitle(entry, nullptr, &size);
    if (result != 0 || size == 0 || size > (1u << 20)) return result;
    // The spare zeroed byte ends the title even if the engine writes all of size. The buffer
    // passes to the record, and whoever releases the record must free it.
    auto* title = static_cast<char*>(std::calloc(size_t{size} + 1, 1));
    if (title == nullptr) return result;
    FPDFEMB_Bookmark_GetTitle(entry, title, &size);
    out->titleSize = static_cast<int32_t>(size);
    out->pageNumber = page;
    out->title = title;
    return result;
}

// Walks the outline twice, once to size a single block with its entries behind the header and once
// to collect the handles. An outline without entries gives a record with count 0, while null means
// an unknown document or a failed allocation.
TOC_PDF* getTOCFromLibrary(long ref) {
    FOXITDOCUMENT* doc = pdfbridge::openRecord(ref);
    if (doc == nullptr) return nullptr;
    int count = 0;
    walkOutline(doc->docHandle, [&](FPDFEMB_BOOKMARK) { ++count; });
    auto* toc = static_cast<TOC_PDF*>(
        std::calloc(1, sizeof(TOC_PDF) + static_cast<size_t>(count) * sizeof(BOOKMARK_TOC)));
    if (toc == nullptr || count == 0) return toc;
    std::vector<FPDFEMB_BOOKMARK> entries;
    entries.reserve(static_cast<size_t>(count));
    walkOutline(doc->docHandle, [&](FPDFEMB_BOOKMARK e) {
        // Keeps the list within the size allocated from the first walk, should the second one
        // visit more.
        if (entries.size() < static_cast<size_t>(count)) entries.push_back(e);
    });
    for (FPDFEMB_BOOKMARK entry : entries) {
        BOOKMARK_TOC info{};
        if (entry != nullptr && getBookmarkInfo(doc->docHandle, entry, &info) == 0) {
            // count moves on just for accepted entries, so skipped ones leave no gaps: of five
            // entries with one refused, the first four slots are filled.
            toc->entries[toc->count++] = info;
        } else {
            std::free(info.title);
        }
    }
    return toc;
}

TOC_PDF* getTableOfContents(long ref) {
    return getTOCFromLibrary(ref);
}

// A start of -1 begins a new search on the page; any other value continues from the engine's
// current match, and its amount is not used. The output pointers may be null and are written only
// on success.
bool findNextPreviousString(long ref, int page, const unsigned short* pattern, int start, bool next,
                            int* foundPage, int* foundIndex) {
    // The document is looked up among the records before anything of it is read.
    FOXITDOCUMENT* doc = pdfbridge::openRecordQuiet(ref);
    if (doc == nullptr || pattern == nullptr) return false;
    if (start == -1) {
        // Asked before the page is loaded, so a page without the pattern costs no load.
        if (FPDFEMB_QuickSearch(doc->docHandle, page, pattern, 0) != 0) return false;
        if (getCurrentPage(doc, page, true) != 0) return false;
        if (FPDFEMB_FindFrom(doc->page.pageHandle, pattern, next ? 0 : 1, 0) != 0) return false;
    } else {
        if (getCurrentPage(doc, page, true) != 0) return false;
        const int result =
            next ? FPDFEMB_FindNext(doc->page.pageHandle) : FPDFEMB_FindPrev(doc->page.pageHandle);
        if (result != 0) return false;
    }
    const int position = FPDFEMB_GetSearchPos(doc->page.pageHandle);
    if (position == -1) return false;
    if (foundPage != nullptr) *foundPage = page;
    // The engine's position is reduced by what countCharacters reports for it: position 120 with a
    // count of 7 gives 113.
    if (foundIndex != nullptr) *foundIndex = position - countCharacters(ref, page, position, 2);
    return true;
}

bool searchString(long ref, int page, const unsigned short* pattern, int start, bool next,
                  int* foundPage, int* foundIndex) {
    return findNextPreviousString(ref, page, pattern, start, next, foundPage, foundIndex);
}

void stopPDFSearchFromLibrary(long ref, bool stop) {
    // An unknown document is ignored.
    if (FOXITDOCUMENT* doc = pdfbridge::openRecord(ref)) doc->searchStop = stop ? 1 : 0;
}

void stopSearch(long ref, bool stop) {
    stopPDFSearchFromLibrary(ref, stop);
}
