// Page links: link annotations with their go-to and URI actions and web addresses found in the
// page text, fetched with their areas and converted into display page pixels.
#include <cstdlib>
#include <cstring>

#include "bridge_internal.h"

namespace {

const char* const kLinkTag = "getLinkElementsFromLibrary";
// Action data larger than this is not read.
constexpr unsigned int kMaxActionData = 1u << 20;

void linkFailure(const char* text) {
    pdfreader_message(4, kLinkTag, "getLinkElementsFromLibrary %s", text);
}

void startElement(PAGE_LINK_ELEMENT* e) {
    *e = PAGE_LINK_ELEMENT{-1, -1, nullptr, -1, nullptr};
}

// Reads an action's data into a buffer of its size (zero-terminated one byte past it).
unsigned char* actionData(FPDFEMB_DOCUMENT document, FPDFEMB_ACTION action, unsigned int size) {
    if (size == 0 || size > kMaxActionData) return nullptr;
    auto* data = static_cast<unsigned char*>(std::calloc(size_t{size} + 1, 1));
    if (data != nullptr && FPDFEMB_Action_GetData(document, action, data) != 0) {
        std::free(data);
        return nullptr;
    }
    return data;
}

void readAction(FOXITDOCUMENT* doc, int i, PAGE_LINK_ELEMENT* e) {
    FPDFEMB_ACTION action = nullptr;
    if (FPDFEMB_Link_GetAction(doc->page.pageHandle, i, &action) != 0) {
        linkFailure("Failed to get Link Action");
        return;
    }
    int type = 0;
    unsigned int size = 0;
    if (FPDFEMB_Action_GetType(doc->docHandle, action, &type, &size) != 0) {
        linkFailure("Unable to get link type");
        return;
    }
    if (type != FPDFEMB_ACTION_GOTO && type != FPDFEMB_ACTION_URI) return;
    unsigned char* data = actionData(doc->docHandle, action, size);
    if (type == FPDFEMB_ACTION_GOTO && data != nullptr && size >= sizeof(int32_t)) {
        e->type = 1;
        std::memcpy(&e->destPage, data, sizeof(int32_t));
    } else if (type == FPDFEMB_ACTION_URI && data != nullptr &&
               (e->url = pdfbridge::copyPointedText(data, size)) != nullptr) {
        e->type = 2;
        e->destPage = -1;
    } else {
        linkFailure("Unable to get link data");
    }
    std::free(data);
}

template <typename AreaCount, typename Area>
void readAreas(PAGE_LINK_ELEMENT* e, int dx, int dy, AreaCount areaCount, Area area) {
    int n = 0;
    if (areaCount(&n) != 0 || n < 0 || n > kMaxPageLinks) {
        linkFailure("Unable to get link areas");
        n = 0;
    }
    e->areaCount = n;
    if (n == 0) return;
    e->areas =
        static_cast<FPDFEMB_RECT*>(std::calloc(static_cast<size_t>(n), sizeof(FPDFEMB_RECT)));
    if (e->areas == nullptr) {
        e->areaCount = 0;
        return;
    }
    for (int j = 0; j < n; ++j) {
        FPDFEMB_POINT corners[4] = {};
        if (area(j, corners) != 0) {
            linkFailure("Unable to get link areas");
            translateAreaPointsToRect(&e->areas[j], corners, 0, 0);
        } else {
            translateAreaPointsToRect(&e->areas[j], corners, dx, dy);
        }
    }
}

char* webLinkUrl(FOXITDOCUMENT* doc, int w) {
    unsigned int size = 0;
    if (FPDFEMB_PageLink_GetDest(doc->page.webLinks, w, nullptr, &size) != 0 || size == 0 ||
        size > kMaxActionData) {
        linkFailure("Failed to get dest data");
        return nullptr;
    }
    auto* data = static_cast<unsigned char*>(std::calloc(size_t{size} + 1, 1));
    char* url = nullptr;
    if (data != nullptr && FPDFEMB_PageLink_GetDest(doc->page.webLinks, w, data, &size) == 0) {
        url = pdfbridge::copyPointedText(data, size);
    }
    if (url == nullptr) linkFailure("Unable to get link data");
    std::free(data);
    return url;
}

}  // namespace

char* pdfbridge::copyPointedText(const unsigned char* data, unsigned int size) {
    if (data == nullptr || size < sizeof(char*)) return nullptr;
    const char* text = nullptr;
    std::memcpy(&text, data, sizeof text);
    return text != nullptr ? strdup(text) : nullptr;
}

void translateAreaPointsToRect(FPDFEMB_RECT* out, FPDFEMB_POINT* p, int dx, int dy) {
    out->left = (p[0].x > p[3].x ? p[0].x : p[3].x) - dx;
    out->right = (p[1].x < p[2].x ? p[1].x : p[2].x) - dx;
    out->top = (p[2].y < p[3].y ? p[2].y : p[3].y) - dy;
    out->bottom = (p[0].y > p[1].y ? p[0].y : p[1].y) - dy;
}

int getLinkElementsFromLibrary(long ref, int page, PAGE_LINK_LIST* list) {
    FOXITDOCUMENT* doc = pdfbridge::openRecord(ref);
    if (doc == nullptr || list == nullptr) return -1;
    if (page < 0 || page >= doc->pageCount) {
        pdfreader_message(4, kLinkTag, "getLinkElementsFromLibrary %s", "Invalid Page number");
        pdfreader_message(4, kLinkTag, "Invalid Page number for document page %d, count %d", page,
                          doc->pageCount);
        return -1;
    }
    if (getCurrentPage(doc, page, true) != 0) return -1;
    const int na = getPageElementCountFromLibrary(ref, page, 1);
    const int nw = getPageElementCountFromLibrary(ref, page, 2);
    if (list->count < 1) list->count = (na > 0 ? na : 0) + (nw > 0 ? nw : 0);
    if (list->count == 0 || list->elements == nullptr) return 0;
    FPDFEMB_RECT box{};
    if (FPDFEMB_GetPageBBox(doc->page.pageHandle, &box) != 0) box = FPDFEMB_RECT{};
    const int dx = box.left, dy = box.bottom;
    FPDFEMB_PAGE pageHandle = doc->page.pageHandle;
    int k = 0;
    for (int i = 0; i < na && k < list->count; ++i) {
        PAGE_LINK_ELEMENT* e = &list->elements[k++];
        startElement(e);
        readAction(doc, i, e);
        readAreas(
            e, dx, dy, [&](int* n) { return FPDFEMB_Link_GetAreaCount(pageHandle, i, n); },
            [&](int j, FPDFEMB_POINT* c) { return FPDFEMB_Link_GetArea(pageHandle, i, j, c); });
    }
    FPDFEMB_WEBLINKS web = doc->page.webLinks;
    for (int w = 0; w < nw && k < list->count; ++w) {
        PAGE_LINK_ELEMENT* e = &list->elements[k++];
        startElement(e);
        e->url = webLinkUrl(doc, w);
        if (e->url == nullptr) {
            linkFailure("unable to copy URL");
            continue;
        }
        e->type = 2;
        readAreas(
            e, dx, dy, [&](int* n) { return FPDFEMB_PageLink_GetAreaCount(web, w, n); },
            [&](int j, FPDFEMB_POINT* c) { return FPDFEMB_PageLink_GetArea(web, w, j, c); });
    }
    return k;
}

void translateFoxitLink(const PAGE_LINK_ELEMENT& e, PAGE_LINK* out, int pageHeight) {
    out->pageLinkType = e.type;
    if (e.type == 2) {
        out->urlString = e.url != nullptr ? strdup(e.url) : nullptr;
        out->destPageNumber = -1;
    } else if (e.type == 1) {
        out->destPageNumber = e.destPage;
        out->urlString = nullptr;
    }
    out->numberOfRectangles = e.areaCount;
    if (e.areaCount <= 0 || e.areas == nullptr) return;
    out->boundsObject =
        static_cast<Rectangle*>(std::calloc(static_cast<size_t>(e.areaCount), sizeof(Rectangle)));
    if (out->boundsObject == nullptr) {
        out->numberOfRectangles = 0;
        return;
    }
    for (int j = 0; j < e.areaCount; ++j)
        out->boundsObject[j] = translateFoxitRectangle(e.areas[j], pageHeight);
}

int getLinkElements(long ref, int page, PAGE_LINK* out) {
    const int pageHeight = getPageHeight(ref, page);
    const int n = getPageElementCount(ref, page, true);
    if (n <= 0 || out == nullptr) return 0;
    auto* elements = static_cast<PAGE_LINK_ELEMENT*>(
        std::calloc(static_cast<size_t>(n), sizeof(PAGE_LINK_ELEMENT)));
    auto* list = static_cast<PAGE_LINK_LIST*>(std::calloc(1, sizeof(PAGE_LINK_LIST)));
    int fetched = 0;
    if (elements != nullptr && list != nullptr) {
        list->count = n;
        list->elements = elements;
        fetched = getLinkElementsFromLibrary(ref, page, list);
        for (int i = 0; i < n && fetched > 0; ++i) {
            out[i] = PAGE_LINK{};
            out[i].pageLinkIndex = i;
            translateFoxitLink(elements[i], &out[i], pageHeight);
        }
        for (int i = 0; i < n; ++i) {
            std::free(elements[i].url);
            std::free(elements[i].areas);
        }
    }
    std::free(elements);
    std::free(list);
    return fetched > 0 ? fetched : 0;
}
