// The JSON replies of the native document interface, printed with cJSON's formatted printer.
#include <cstdlib>

#include "bridge_internal.h"
#include "foxitwrapper.h"

namespace {

// The object takes ownership of the new number item, so deleting the root later frees it as well.
void addNumber(cJSON* object, const char* name, double value) {
    cJSON_AddItemToObject(object, name, cJSON_CreateNumber(value));
}

// Calls build once per index, in order from 0 to n - 1, before anything is printed;
// serializeTOCStructToJSON relies on that order to keep its titles in step. With n at 0 or below,
// build never runs and the text is an empty array.
template <typename Build>
char* printArray(int n, Build build) {
    std::vector<cJSON*> items;
    for (int i = 0; i < n; ++i) items.push_back(build(i));
    return printAndReturnJSON(Create_array_of_anything(items.data(), n));
}

}  // namespace

// Takes ownership of value: the whole tree is deleted even when printing fails, in which case the
// result is null. The text is a separate allocation that the caller must free.
char* printAndReturnJSON(cJSON* value) {
    char* text = cJSON_Print(value);
    cJSON_Delete(value);
    return text;
}

void addDataToJSONObject(cJSON* object, long docReference, int errorCode, int pageCount,
                         int hasTOC) {
    // A double holds whole numbers exactly up to 2^53. referenceOf accepts at most 9.0e15, just
    // under that, so a reference in its range survives the round trip through JSON unchanged.
    addNumber(object, "docReference", static_cast<double>(docReference));
    addNumber(object, "errorCode", errorCode);
    addNumber(object, "pageCount", pageCount);
    addNumber(object, "hasTOC", hasTOC);
}

// The array takes over the items themselves, but the pointer list stays the caller's; printArray
// passes a vector's storage.
cJSON* Create_array_of_anything(cJSON** items, int n) {
    cJSON* array = cJSON_CreateArray();
    for (int i = 0; i < n; ++i) cJSON_AddItemToArray(array, items[i]);
    return array;
}

char* serializeStructToJSON(SCALED_PAGE_INFO info) {
    cJSON* object = cJSON_CreateObject();
    addNumber(object, "actualWidth", info.actualWidth);
    addNumber(object, "actualHeight", info.actualHeight);
    addNumber(object, "scaleFactor", static_cast<double>(info.scaleFactor));
    addNumber(object, "pageHeight", info.pageHeight);
    addNumber(object, "pageWidth", info.pageWidth);
    addNumber(object, "leftMargin", info.leftMargin);
    addNumber(object, "rightMargin", info.rightMargin);
    addNumber(object, "topMargin", info.topMargin);
    addNumber(object, "bottomMargin", info.bottomMargin);
    return printAndReturnJSON(object);
}

char* serializeBoundsObjectToJSON(Rectangle* rects, int n) {
    // A null rects counts as no rectangles, whatever n says.
    return printArray(rects != nullptr ? n : 0, [&](int i) {
        cJSON* object = cJSON_CreateObject();
        addNumber(object, "rectH", rects[i].height);
        addNumber(object, "rectW", rects[i].width);
        addNumber(object, "rectX", rects[i].x);
        addNumber(object, "rectY", rects[i].y);
        return object;
    });
}

// Consumes links: after printing, the strings and rectangles of the first n entries are freed,
// then the block itself. A caller that allocated more than n entries must free the rest's contents
// beforehand.
char* serializePageLinkStructToJSON(PAGE_LINK* links, int n) {
    char* text = printArray(n, [&](int i) {
        const PAGE_LINK& link = links[i];
        cJSON* object = cJSON_CreateObject();
        addNumber(object, "pageLinkIndex", link.pageLinkIndex);
        addNumber(object, "pageLinkType", link.pageLinkType);
        addNumber(object, "destPageNumber", link.destPageNumber);
        addNumber(object, "numberOfRectangles", link.numberOfRectangles);
        // The rectangles are printed to text and stored as a string, so a reader has to parse
        // boundsObject a second time.
        char* bounds = serializeBoundsObjectToJSON(link.boundsObject, link.numberOfRectangles);
        cJSON_AddItemToObject(object, "boundsObject", cJSON_CreateString(bounds ? bounds : "[]"));
        std::free(bounds);
        cJSON_AddItemToObject(object, "urlString",
                              cJSON_CreateString(link.urlString ? link.urlString : "dummy"));
        return object;
    });
    for (int i = 0; i < n; ++i) {
        std::free(links[i].urlString);
        std::free(links[i].boundsObject);
    }
    std::free(links);
    return text;
}

char* serializePageElementToJSON(PAGE_ELEMENT* elements, int n) {
    return printArray(n, [&](int i) {
        const PAGE_ELEMENT& e = elements[i];
        cJSON* object = cJSON_CreateObject();
        addNumber(object, "ucharText", e.ucharText);
        addNumber(object, "lineX", e.lineX);
        addNumber(object, "lineY", e.lineY);
        addNumber(object, "rectX", e.rectX);
        addNumber(object, "rectY", e.rectY);
        addNumber(object, "rectW", e.rectW);
        addNumber(object, "rectH", e.rectH);
        return object;
    });
}

char* serializeTOCStructToJSON(TOC_PDF* toc, std::vector<char*>& titles) {
    const int n = toc != nullptr ? toc->count : 0;
    return printArray(n, [&](int i) {
        cJSON* object = cJSON_CreateObject();
        addNumber(object, "pageNumber", toc->entries[i].pageNumber);
        addNumber(object, "titleSize", toc->entries[i].titleSize);
        // Only the pointer is handed over, so entry i of the reply matches titles[i] if the list
        // came in empty.
        titles.push_back(toc->entries[i].title);
        return object;
    });
}

char* serializePageNameStructToJSON(std::vector<PageNameStruct>& names) {
    return printArray(static_cast<int>(names.size()), [&](int i) {
        cJSON* object = cJSON_CreateObject();
        addNumber(object, "titleSize", names[static_cast<size_t>(i)].titleSize);
        return object;
    });
}

char* serializeBufferedChunksToJSON(std::vector<char*>& chunks) {
    return printArray(static_cast<int>(chunks.size()), [&](int i) {
        const char* text = chunks[static_cast<size_t>(i)];
        cJSON* parsed = text != nullptr ? cJSON_Parse(text) : nullptr;
        // A null keeps the positions aligned: chunks of "{}", a null pointer and "x" give an array
        // of an empty object, null and null.
        return parsed != nullptr ? parsed : cJSON_CreateNull();  // unparsable text: null
    });
}
