// Opens arbitrary bytes as a SQLite book file through the book factory and the database-backed
// book storage (defensive mode on), loads the database book's content and searches it, and
// reads the fragments the store lists.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "storage/BookFactory.h"
#include "qzsdk/IDigitalBook.h"
#include "search/SearchManager.h"
#include "storage/IBookStorage.h"
#include "storage/TDXStorage.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    static bool const started = (qzsdk::BookFactory::initialize(), true);
    (void)started;
    static std::string const path = "/tmp/database_book_fuzz." + std::to_string(getpid()) + ".vzb";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    std::shared_ptr<qzsdk::IDigitalBook> book;
    if (qzsdk::BookFactory::getBook(path.c_str(), book) == 0 && book) {
        std::shared_ptr<qzsdk::IBookContent> content;
        std::vector<qzsdk::EmbeddedFontRecord> const* fonts = nullptr;
        if (book->getBookContent(content) == 0 && content) content->getEmbeddedFontRecords(fonts);
        std::shared_ptr<qzsdk::ISearchManager> manager;
        std::shared_ptr<qzsdk::ISearchCriteria> criteria;
        std::shared_ptr<qzsdk::ISearchResult> result;
        if (book->getSearchManager(manager) == 0 && manager->getNewSearchCriteria(criteria) == 0) {
            criteria->setResultLimit(64);
            manager->search(criteria, result);
        }
    }
    book.reset();

    std::shared_ptr<qzsdk::IBookStorage> storage;
    if (qzsdk::openBookStorage(storage, path.c_str()) != 0) return 0;
    auto* database = dynamic_cast<qzsdk::TDXStorage*>(storage.get());
    if (database == nullptr) return 0;
    std::shared_ptr<qzsdk::IDBStorage> store;
    database->getDBStorage(store);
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
    return 0;
}
