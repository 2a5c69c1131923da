// The icon resource books: the list under its own lock, adding and removing books by path, and
// the newest-first search for a resource by name.
#include "qz/render/content/IconResourceBooks.h"

#include <filesystem>
#include <mutex>
#include <vector>

#include "model/Resource.h"
#include "qz/pdf/PDFDocCache.h"
#include "qz/render/content/Icon.h"
#include "qzio/SimpleStreams.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"
#include "storage/BookFactory.h"

namespace qz {

namespace {

// The path is kept in normal form and serves only to find the entry again on removal; the book and
// its content are held for as long as the entry is in the list.
struct IconResourceBook {
    std::filesystem::path path;
    std::shared_ptr<qzsdk::IDigitalBook> book;
    std::shared_ptr<qzsdk::IBookContent> content;
};

// Guards the list and the pointer to it. Adding and removing books call clearIconCache while
// holding it, so the order is this lock first, then the icon cache's lock. Code that holds the
// cache lock must not call into here, or the two could deadlock.
std::mutex gIconBooksLock;

// The pointer is null before the first use and after terminateIcons. Callers must hold
// gIconBooksLock for as long as they use the returned reference.
std::unique_ptr<std::vector<IconResourceBook>>& iconResourceBooks() {
    static std::unique_ptr<std::vector<IconResourceBook>> books;
    return books;
}

// The normalisation works on the text alone: "a/./b/../c" becomes "a/c", but links are not
// followed, and a relative and an absolute path to the same book stay different.
std::filesystem::path normalIconBookPath(const char* path) {
    return std::filesystem::path(path).lexically_normal();
}

// The stream of the named resource in one book; empty when the book lacks it.
std::shared_ptr<qzio::__ISimpleIStream> openIconResource(const IconResourceBook& entry,
                                                         const char* name,
                                                         std::shared_ptr<qzsdk::IResource>& out) {
    qzsdk::SymbolID id = 0;
    std::shared_ptr<qzio::__ISimpleIStream> stream;
    // Each call reports success with 0, and the chain stops at the first failure, so the resource
    // is not touched unless the lookup succeeded.
    if (entry.content->lookupSymbol(id, name) != 0 || entry.content->getResource(out, id) != 0 ||
        !out || out->getResourceStream(stream) != 0) {
        return nullptr;
    }
    return stream;
}

}  // namespace

// Calling this again keeps the books already added.
void initialiseIcons() {
    std::lock_guard<std::mutex> lock(gIconBooksLock);
    if (!iconResourceBooks())
        iconResourceBooks() = std::make_unique<std::vector<IconResourceBook>>();
}

void terminateIcons() {
    clearIconCache();
    {
        std::lock_guard<std::mutex> lock(gIconBooksLock);
        iconResourceBooks().reset();
    }
    PDFDocCache::clear();
}

// The book is opened before the lock is taken, so searches are not held up meanwhile and a failure
// leaves the list unchanged. Adding the same path twice makes two entries.
bool Icon::addResourceBook(const char* path, bool reload) {
    if (path == nullptr) return false;
    IconResourceBook entry{normalIconBookPath(path), nullptr, nullptr};
    if (qzsdk::BookFactory::getBook(path, entry.book) != 0 || !entry.book ||
        entry.book->getBookContent(entry.content) != 0 || !entry.content) {
        return false;
    }
    std::lock_guard<std::mutex> lock(gIconBooksLock);
    auto& books = iconResourceBooks();
    if (!books) books = std::make_unique<std::vector<IconResourceBook>>();
    books->push_back(std::move(entry));
    // Without a reload, icons already cached keep their old picture even if the new book holds one
    // of the same name.
    if (reload) clearIconCache();
    return true;
}

bool removeResourceBook(const char* path) {
    if (path == nullptr) return false;
    const std::filesystem::path wanted = normalIconBookPath(path);
    std::lock_guard<std::mutex> lock(gIconBooksLock);
    auto& books = iconResourceBooks();
    if (!books) return false;
    // All entries with the path go at once, including repeated additions.
    const auto removed =
        std::erase_if(*books, [&](const IconResourceBook& entry) { return entry.path == wanted; });
    if (removed == 0) return false;
    // Cached icons do not record which book they came from, so the whole cache is dropped.
    clearIconCache();
    return true;
}

// The lock is held for the whole search. The outputs are written only once a stream has been
// opened, so they keep their earlier values when nothing is found.
std::shared_ptr<qzio::__ISimpleIStream> findIconResource(
    const char* name, std::string* mime, qzsdk::SymbolID* format,
    std::shared_ptr<qzsdk::__PropertyList>* properties) {
    if (name == nullptr) return nullptr;
    std::lock_guard<std::mutex> lock(gIconBooksLock);
    const auto& books = iconResourceBooks();
    if (!books) return nullptr;
    // Later books override earlier ones. A book that has the name but cannot open its stream is
    // passed over, and the search goes on with the next older one.
    for (auto it = books->rbegin(); it != books->rend(); ++it) {
        std::shared_ptr<qzsdk::IResource> resource;
        auto stream = openIconResource(*it, name, resource);
        if (!stream) continue;
        const auto list = resource->getPropertyList();
        if (properties != nullptr) *properties = list;
        // A missing format, or one that is not a symbol, is reported as the symbol "null", not as
        // 0.
        if (format != nullptr) {
            const auto value =
                list ? list->getProperty(qzsdk::qzSymbol("format")) : qzsdk::PropertyValue::Unset;
            *format = value.isSymbol() ? value.getPayload() : qzsdk::qzSymbol("null");
        }
        if (mime != nullptr) {
            const auto value =
                list ? list->getProperty(qzsdk::qzSymbol("mime")) : qzsdk::PropertyValue::Unset;
            const char* text =
                value.isString() ? value.asRawString(list->getStringTable()) : nullptr;
            *mime = text != nullptr ? text : "";
        }
        return stream;
    }
    return nullptr;
}

}  // namespace qz
