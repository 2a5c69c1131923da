// The kept head-word search of a read-only dictionary.
#include "HeadWordSearch.h"

#include "LookupUtils.h"
#include "model/VZTIdBase.h"
#include "qzsdk/ISymbolTable.h"
#include "search/IndexManager.h"
#include "search/SearchManager.h"
#include "storage/IDBStorage.h"

namespace QZDictionary {

std::unique_ptr<HeadWordSearch> HeadWordSearch::make(
    const std::shared_ptr<qzsdk::IDigitalBook>& book, qzsdk::PropertyName property) {
    // The kept query answers in place of the book's own search manager, as it would: a book
    // of another kind may hand out searches of its own, which are then asked every time.
    if (!LookupUtils::isBookSdkBook(book)) return nullptr;
    std::shared_ptr<qzsdk::IDBStorage> database;
    std::shared_ptr<qzsdk::ISearchManager> manager;
    std::shared_ptr<qzsdk::ISearchCriteria> criteria;
    if (book->getDatabaseStorage(database) != 0 || !database ||
        book->getSearchManager(manager) != 0 || !manager ||
        manager->getNewSearchCriteria(criteria) != 0 || !criteria) {
        return nullptr;
    }
    // Any non-empty text resolves the property's index as every later search would.
    const qzsdk::PropertyValue sample =
        qzsdk::PropertyValue::fromString(book->getStringTable(), "a", 1);
    qzsdk::Constraints constraints;
    if (criteria->appendANDConstraint(property, sample, qzsdk::kMatchEqual) != 0 ||
        criteria->asPropertyVector(constraints) != 0) {
        return nullptr;
    }
    std::vector<qzsdk::IndexQuery> queries;
    bool allIndexed = false;
    const qzsdk::DBReadScope reading(database);
    qzsdk::IndexManager indexes(book.get());
    if (indexes.resolveLookups(LookupUtils::s_DICTIONARY_NAMESPACE, constraints, queries,
                               allIndexed) != 0 ||
        !allIndexed || queries.size() != 1 || !queries.front().index) {
        return nullptr;
    }
    auto reader = database->openIndexReader(queries.front().index, queries.front().matchCriteria);
    if (!reader) return nullptr;
    return std::make_unique<HeadWordSearch>(book.get(), std::move(database), std::move(reader));
}

HeadWordSearch::HeadWordSearch(qzsdk::IDigitalBook* book,
                               std::shared_ptr<qzsdk::IDBStorage> database,
                               std::unique_ptr<qzsdk::IndexIdReader> reader)
    : book_(book), database_(std::move(database)), reader_(std::move(reader)) {}

HeadWordSearch::~HeadWordSearch() = default;

namespace {

// Where the ids a search reads in place go: each becomes a book id.
struct FoundIds {
    qzsdk::ISymbolTable* table;
    qzsdk::IDigitalBook* book;
    HeadWordSearch::IdList* ids;
    std::vector<std::string>* texts;
    HeadWordSearch::FoundHook hook;
    void* hookContext;
};

void appendFoundId(void* context, const char* id, unsigned size) {
    auto& found = *static_cast<FoundIds*>(context);
    const qzsdk::SymbolID symbol = found.table->registerSymbol(id, static_cast<int>(size));
    if (symbol == 0) return;
    found.ids->push_back(std::make_shared<qzsdk::VZTIdBase>(symbol, found.book));
    if (found.texts != nullptr) found.texts->emplace_back(id, size);
    if (found.hook != nullptr) found.hook(found.hookContext, symbol);
}

}  // namespace

bool HeadWordSearch::find(const std::string& text, IdList& ids, std::vector<std::string>* texts,
                          FoundHook hook, void* hookContext) const {
    if (text.empty()) return false;
    qzsdk::ISymbolTable* table = book_->getSymbolTable();
    if (table == nullptr) return false;
    const std::size_t before = ids.size();
    const std::size_t textsBefore = texts != nullptr ? texts->size() : 0;
    FoundIds found{table, book_, &ids, texts, hook, hookContext};
    if (qzsdk::dbStorageResultToError(reader_->read(text, appendFoundId, &found)) != 0) {
        // A failed search finds nothing.
        ids.resize(before);
        if (texts != nullptr) texts->resize(textsBefore);
        return false;
    }
    return true;
}

}  // namespace QZDictionary
