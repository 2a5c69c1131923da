// Opens arbitrary bytes as a SQLite book file through the book factory and the database-backed
// book storage (defensive mode on), loads the database book's content and searches it, and
// reads the fragments the store lists, through the book's own storage (or, when the book does
// not load, a storage opened on its own): the file is opened once per input where it can be.
#include <cstdint>
#include <string>

#include <FuzzScratch.h>
#include "qzsdk/IDigitalBook.h"
#include "search/SearchManager.h"
#include "storage/BookFactory.h"
#include "storage/IBookStorage.h"
#include "storage/TDXStorage.h"

namespace {

void searchBook(qzsdk::IDigitalBook& book) {
    std::shared_ptr<qzsdk::IBookContent> content;
    std::vector<qzsdk::EmbeddedFontRecord> const* fonts = nullptr;
    if (book.getBookContent(content) == 0 && content) content->getEmbeddedFontRecords(fonts);
    std::shared_ptr<qzsdk::ISearchManager> manager;
    std::shared_ptr<qzsdk::ISearchCriteria> criteria;
    std::shared_ptr<qzsdk::ISearchResult> result;
    if (book.getSearchManager(manager) == 0 && manager->getNewSearchCriteria(criteria) == 0) {
        criteria->setResultLimit(64);
        manager->search(criteria, result);
    }
}

void readFragments(std::shared_ptr<qzsdk::IBookStorage> const& storage) {
    auto* database = dynamic_cast<qzsdk::TDXStorage*>(storage.get());
    if (database == nullptr) return;
    std::shared_ptr<qzsdk::IDBStorage> store;
    database->getDBStorage(store);
    if (!store) return;
    std::vector<std::string> ids;
    store->getFragmentIds(ids);
    for (std::size_t i = 0; i < ids.size() && i < 64; ++i) {
        std::shared_ptr<qzsdk::IObjectStream> object;
        if (storage->getObjectStreamByName(object, ids[i].c_str()) != 0) continue;
        std::shared_ptr<qzio::__ISimpleIStream> stream;
        if (object->getStream(stream) != 0 || !stream) continue;
        unsigned char buffer[256];
        for (int reads = 0; reads < 64 && stream->readBytes(buffer, sizeof buffer) > 0; ++reads) {
        }
    }
    int eid = 0;
    database->readMaxEidInSections(&eid);
}

void readBook(std::string const& path) {
    std::shared_ptr<qzsdk::IDigitalBook> book;
    std::shared_ptr<qzsdk::IBookStorage> storage;
    if (qzsdk::BookFactory::getBook(path.c_str(), book) == 0 && book) {
        searchBook(*book);
        book->getBookStorage(storage);
    }
    if (!storage && qzsdk::openBookStorage(storage, path.c_str()) != 0) return;
    readFragments(storage);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    static std::string const path = fuzzscratch::file("book.vzb");
    static bool const started = (qzsdk::BookFactory::initialize(), true);
    (void)started;
    if (fuzzscratch::write(path, data, size)) readBook(path);
    fuzzscratch::clearInput();
    return 0;
}
