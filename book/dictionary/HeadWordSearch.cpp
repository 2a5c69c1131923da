// The kept head-word search of a read-only dictionary.
#include "HeadWordSearch.h"

#include "LookupUtils.h"
#include "model/VZTIdBase.h"
#include "qzsdk/ISymbolTable.h"
#include "search/IndexManager.h"
#include "search/SearchManager.h"
#include "storage/IDBStorage.h"
#include "storage/SearchTerm.h"

namespace QZDictionary {

std::unique_ptr<HeadWordSearch> HeadWordSearch::make(
    const std::shared_ptr<qzsdk::IDigitalBook>& book, qzsdk::PropertyName property) {
    std::shared_ptr<qzsdk::IDBStorage> database;
    std::shared_ptr<qzsdk::ISearchManager> manager;
    std::shared_ptr<qzsdk::ISearchCriteria> criteria;
    if (!book || book->getDatabaseStorage(database) != 0 || !database ||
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
    return std::make_unique<HeadWordSearch>(book.get(), std::move(database),
                                            queries.front().matchCriteria,
                                            std::move(queries.front().index));
}

bool HeadWordSearch::find(const std::string& text, IdList& ids) const {
    if (text.empty()) return false;
    qzsdk::ISymbolTable* table = book_->getSymbolTable();
    if (table == nullptr) return false;
    // Stored entries only: a read-only dictionary has no staged changes.
    constexpr int kStoredView = 2;
    // The term and the id texts reuse one buffer per thread: a search allocates only its ids.
    thread_local std::vector<qzsdk::SearchTerm> terms(1);
    thread_local std::vector<std::string> found;
    terms.front().matchKind = static_cast<qzsdk::eMatchCriteria>(matchKind_);
    terms.front().value.assign(text);
    terms.front().index = index_;
    found.clear();
    const int rc = database_->search(kStoredView, terms, qzsdk::SearchCriteria::kNoLimit, found);
    terms.front().index.reset();
    if (qzsdk::dbStorageResultToError(rc) != 0) return false;
    for (const std::string& id : found) {
        const qzsdk::SymbolID symbol =
            table->registerSymbol(id.c_str(), static_cast<int>(id.size()));
        if (symbol != 0) ids.push_back(std::make_shared<qzsdk::VZTIdBase>(symbol, book_));
    }
    return true;
}

}  // namespace QZDictionary
