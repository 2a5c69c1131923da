// Page characters: element counts with their caps, characters turned upright, the text fetch
// with its line clean-up and marker removal, and the conversions into display page pixels.
#include <cstdlib>
#include <cstring>

#include "bridge_internal.h"

namespace {

const char* const kCountSignature = "int getPageElementCountFromLibrary(long int, int, int)";
const char* const kCountTag = "getPageElementCountFromLibrary";
const char* const kTextTag = "getTextElementsFromLibrary";
constexpr int kLineMarker = 2;

int countFailure(int place) {
    pdfreader_message(4, kCountTag, "%s err @%d", kCountSignature, place);
    return -1;
}

int capCount(int count, int cap, const char* limitedFormat) {
    if (count < 0) return 0;
    if (count > cap) {
        pdfreader_message(4, kCountTag, limitedFormat, count, cap);
        return cap;
    }
    return count;
}

int extractWebLinks(FOXITDOCUMENT* doc) {
    PDF_PAGE_STATE& page = doc->page;
    if (FPDFEMB_Text_LoadPage(page.pageHandle, &page.textPage) != 0) return countFailure(1589);
    if (FPDFEMB_PageLink_ExtractWebLinks(page.textPage, &page.webLinks) != 0) {
        FPDFEMB_Text_CloseTextPage(page.textPage);
        page.textPage = nullptr;
        page.webLinks = nullptr;
        return countFailure(1597);
    }
    page.textCount = page.linkCount = page.webLinkCount = -1;
    return 0;
}

// A link count of the page state, asked of the engine once and capped.
template <typename Query>
int cachedLinkCount(int32_t& slot, bool available, Query query, const char* askedFormat,
                    const char* limitedFormat, const char* countFormat) {
    if (slot < 0 && available) {
        int n = 0;
        const int failedAt = query(&n);
        if (failedAt != 0) return countFailure(failedAt);
        pdfreader_message(4, kCountTag, askedFormat, n);
        slot = capCount(n, kMaxPageLinks, limitedFormat);
    }
    pdfreader_message(4, kCountTag, countFormat, slot);
    return slot;
}

int linkCount(FOXITDOCUMENT* doc) {
    PDF_PAGE_STATE& page = doc->page;
    return cachedLinkCount(
        page.linkCount, page.pageHandle != nullptr,
        [&](int* n) { return FPDFEMB_Link_GetCount(page.pageHandle, n, 0) != 0 ? 1642 : 0; },
        "Page Element Link Count %d", "Page Links limited from %d to %d", "Page Link Count %d");
}

int webLinkCount(FOXITDOCUMENT* doc) {
    PDF_PAGE_STATE& page = doc->page;
    return cachedLinkCount(
        page.webLinkCount, page.webLinks != nullptr,
        [&](int* n) {
            if (FPDFEMB_PageLink_GetCount(page.webLinks, n) == 0) return 0;
            FPDFEMB_PageLink_DiscardWebLinks(page.webLinks);
            page.webLinks = nullptr;
            return 1667;
        },
        "Page Element Text Link Count %d", "Page Text Links limited from %d to %d",
        "Page Text Link Count %d");
}

int characterCount(FOXITDOCUMENT* doc) {
    PDF_PAGE_STATE& page = doc->page;
    if (page.textCount < 0 && page.pageHandle != nullptr) {
        int n = 0;
        if (FPDFEMB_GetCharCount(page.pageHandle, &n) != 0) return countFailure(1618);
        if (n < 0) n = 0;
        if (n > kMaxPageCharacters) {
            pdfreader_message(4, kCountTag,
                              "Page Elements exceeds the maximum count of %d. Returning 0 elements",
                              kMaxPageCharacters);
            n = 0;
        }
        page.textCount = n;
    }
    pdfreader_message(4, kCountTag, "Page Element Text Count %d", page.textCount);
    return page.textCount;
}

// The engine's count once more, as the fetch and the character count ask it.
int queryCharCount(FOXITDOCUMENT* doc, const char* tag) {
    int n = 0;
    const int result = FPDFEMB_GetCharCount(doc->page.pageHandle, &n);
    if (result != 0) pdfreader_message(4, tag, "FPDFEMB_GetCharCount returned %d", result);
    return result == 0 ? n : 0;
}

void pageBoxAndRotation(FOXITDOCUMENT* doc, FPDFEMB_RECT* box, int* rotation) {
    *box = FPDFEMB_RECT{};
    *rotation = 0;
    if (FPDFEMB_GetPageBBox(doc->page.pageHandle, box) != 0) *box = FPDFEMB_RECT{};
    if (FPDFEMB_GetPageRotation(doc->page.pageHandle, rotation) != 0) *rotation = 0;
}

void setOriginY(PAGE_GLYPH_ELEMENT* e, int from, int to, int y) {
    for (int i = from; i <= to; ++i) e[i].originY = y;
}

}  // namespace

// Blank boxes, line ends and the shared origin y of each line.
void pdfbridge::cleanLines(PAGE_GLYPH_ELEMENT* e, int k) {
    int s = 0;
    for (int j = 0; j < k; ++j) {
        if (e[j].code == 32 || e[j].code == 13 || e[j].code == 10) {
            e[j].left = e[j].top = e[j].right = e[j].bottom = 0;
        }
        if (e[j].code == 0x7F || e[j].code == 0x2029) e[j].code = 32;
        if (j > 0 && j < k - 1 && e[j].code == 13 && e[j + 1].code == 10) {
            e[j].originX = e[j + 1].originX = e[j - 1].originX;
            e[j].originY = e[j + 1].originY = e[j - 1].originY;
            setOriginY(e, s, j + 1, e[j - 1].originY);
            s = j + 2;
        } else if (j > 0 && e[j].code == kLineMarker) {
            setOriginY(e, s, j - 1, e[j - 1].originY);
            s = j;
        }
    }
    if (k > 0) setOriginY(e, s, k - 1, e[k - 1].originY);
}

// Drops line markers (a marker right after a dropped one stays) and clears the freed tail.
void pdfbridge::removeMarkers(PAGE_GLYPH_ELEMENT* e, int k) {
    int d = 0;
    for (int i = 0; i + d < k; ++i) {
        if (e[i + d].code == kLineMarker) ++d;
        if (i + d < k) e[i] = e[i + d];
    }
    for (int i = k - d; i < k; ++i) {
        const int32_t index = e[i].index;
        e[i] = PAGE_GLYPH_ELEMENT{};
        e[i].index = index;
    }
}

int getPageElementCountFromLibrary(long ref, int page, int kind) {
    FOXITDOCUMENT* doc = pdfbridge::openRecord(ref);
    if (doc == nullptr || getCurrentPage(doc, page, true) != 0) return -1;
    if (kind == 2 && doc->page.webLinks == nullptr && extractWebLinks(doc) != 0) return -1;
    switch (kind) {
        case 0:
            return characterCount(doc);
        case 1:
            return linkCount(doc);
        case 2:
            return webLinkCount(doc);
        default:
            pdfreader_message(4, kCountTag, "%s Unknown get Element option[%d] option",
                              kCountSignature, kind);
            return -1;
    }
}

int getPageElementCount(long ref, int page, bool links) {
    if (!links) return getPageElementCountFromLibrary(ref, page, 0);
    const int annotations = getPageElementCountFromLibrary(ref, page, 1);
    const int web = getPageElementCountFromLibrary(ref, page, 2);
    return annotations + web;
}

int turnCharUpright(PAGE_CHAR_RECORD* c, const FPDFEMB_RECT& box, int rotation) {
    const int L = box.left, T = box.top, R = box.right, B = box.bottom;
    const PAGE_CHAR_RECORD o = *c;
    switch (rotation) {
        case 0:
            c->originX -= L, c->left -= L, c->right -= L;
            c->originY -= B, c->top -= B, c->bottom -= B;
            return 0;
        case 90:
            *c = {o.code,     o.originY - B, R - o.originX, o.bottom - B,
                  R - o.left, o.top - B,     R - o.right};
            return 0;
        case 180:
            *c = {o.code,       R - o.originX, T - o.originY, R - o.right,
                  T - o.bottom, R - o.left,    T - o.top};
            return 0;
        case 270:
            *c = {o.code,      T - o.originY, o.originX - L, T - o.top,
                  o.right - L, T - o.bottom,  o.left - L};
            return 0;
        default:
            return 2;
    }
}

int getFixedCharInfo(void* pageHandle, int index, FPDFEMB_RECT pageBox, int rotation,
                     PAGE_CHAR_RECORD* out) {
    FPDFEMB_CHAR_INFO info{};
    const int result = FPDFEMB_GetCharInfo(pageHandle, index, &info);
    if (result != 0) return result;
    *out = PAGE_CHAR_RECORD{info.unicode, info.origin.x,  info.origin.y,  info.box.left,
                            info.box.top, info.box.right, info.box.bottom};
    return turnCharUpright(out, pageBox, rotation);
}

int getTextElementsFromLibrary(long ref, int page, int first, int last, PAGE_GLYPH_LIST* list) {
    FOXITDOCUMENT* doc = pdfbridge::openRecord(ref);
    if (doc == nullptr || list == nullptr || getCurrentPage(doc, page, true) != 0) return 0;
    list->count = getPageElementCountFromLibrary(ref, page, 0);
    if (list->count < 1) {
        pdfreader_message(4, kTextTag, "getTextElementsFromLibrary index is out of range %d",
                          list->count);
        return 0;
    }
    if (first < 0 || first >= list->count || last >= list->count || last < first ||
        list->elements == nullptr) {
        pdfreader_message(4, kTextTag,
                          "getTextElementsFromLibrary index is out of range [%d, %d] %d", first,
                          last, list->count);
        return 0;
    }
    queryCharCount(doc, kTextTag);
    FPDFEMB_CHAR_INFO probe{};
    if (FPDFEMB_GetCharInfo(doc->page.pageHandle, 0, &probe) == 7) queryCharCount(doc, kTextTag);
    FPDFEMB_RECT box{};
    int rotation = 0;
    pageBoxAndRotation(doc, &box, &rotation);
    int k = 0;
    for (int index = first; index <= last; ++index) {
        PAGE_CHAR_RECORD c{};
        if (getFixedCharInfo(doc->page.pageHandle, index, box, rotation, &c) != 0) {
            pdfreader_message(4, kTextTag, "getTextElementsFromLibrary %s",
                              "Unable to get char data");
            continue;
        }
        list->elements[k++] = PAGE_GLYPH_ELEMENT{index,  c.code, c.originX, c.originY,
                                                 c.left, c.top,  c.right,   c.bottom};
    }
    pdfbridge::cleanLines(list->elements, k);
    pdfbridge::removeMarkers(list->elements, k);
    return k;
}

int getTextElements(long ref, int page, int first, int last, PAGE_ELEMENT* out) {
    if (out == nullptr || last < first) return 0;
    const int pageHeight = getPageHeight(ref, page);
    const size_t n = static_cast<size_t>(last) - static_cast<size_t>(first) + 1;
    auto* glyphs = static_cast<PAGE_GLYPH_ELEMENT*>(std::calloc(n, sizeof(PAGE_GLYPH_ELEMENT)));
    auto* list = static_cast<PAGE_GLYPH_LIST*>(std::calloc(1, sizeof(PAGE_GLYPH_LIST)));
    int count = 0;
    if (glyphs != nullptr && list != nullptr) {
        list->elements = glyphs;
        count = getTextElementsFromLibrary(ref, page, first, last, list);
        for (int i = 0; i < count; ++i) translateFoxitElement(glyphs[i], &out[i], pageHeight);
    }
    std::free(glyphs);
    std::free(list);
    return count;
}

int countCharacters(long ref, int page, int last, int code) {
    FOXITDOCUMENT* doc = pdfbridge::openRecord(ref);
    if (doc == nullptr || getCurrentPage(doc, page, true) != 0) return 0;
    // Indices past the page's characters have nothing to count.
    const int count = queryCharCount(doc, "countCharacters");
    if (last >= count) last = count - 1;
    FPDFEMB_RECT box{};
    int rotation = 0;
    pageBoxAndRotation(doc, &box, &rotation);
    int found = 0;
    for (int index = 0; index <= last; ++index) {
        PAGE_CHAR_RECORD c{};
        if (getFixedCharInfo(doc->page.pageHandle, index, box, rotation, &c) != 0) {
            pdfreader_message(4, "countCharacters", "countCharacters %s",
                              "Unable to get char data");
            continue;
        }
        if (c.code == code) ++found;
    }
    return found;
}

int translateFoxitYCoordinate(int y, int pageHeight) {
    return (pageHeight - y) / 72;
}

Rectangle translateFoxitRectangle(const FPDFEMB_RECT& r, int pageHeight) {
    if (r.left == r.right) return Rectangle{};
    Rectangle out{};
    out.x = r.left / 72;
    out.y = (pageHeight - r.top) / 72;
    out.width = r.right / 72 - out.x + 1;
    out.height = (pageHeight - r.bottom) / 72 - out.y + 1;
    return out;
}

void translateFoxitElement(const PAGE_GLYPH_ELEMENT& g, PAGE_ELEMENT* out, int pageHeight) {
    out->ucharText = static_cast<uint16_t>(g.code);
    out->lineX = g.originX / 72;
    out->lineY = translateFoxitYCoordinate(g.originY, pageHeight);
    const Rectangle box =
        translateFoxitRectangle(FPDFEMB_RECT{g.left, g.top, g.right, g.bottom}, pageHeight);
    out->rectX = box.x;
    out->rectY = box.y;
    out->rectW = box.width;
    out->rectH = box.height;
}
