// The lookup facade: opening dictionaries, the index names and index pages.
#include "QZDictionaryLookup.h"

#include "LookupUtils.h"
#include "qzsdk/ISymbolTable.h"

namespace QZDictionary {

namespace {

// The ids of the two term properties, registered in the book's symbol table.
bool facadeProperties(const QZDictionaryLookup::Book& book, qzsdk::PropertyName& term,
                      qzsdk::PropertyName& unnormalized) {
    // The conditional covers an empty book as well as one without a symbol table; both end in
    // false with the two ids left as they were.
    qzsdk::ISymbolTable* table = book ? book->getSymbolTable() : nullptr;
    if (table == nullptr) return false;
    term = table->registerSymbol(LookupUtils::s_DICTIONARY_TERM_PROPERTY.c_str(), -1);
    unnormalized =
        table->registerSymbol(LookupUtils::s_DICTIONARY_UNNORMALIZED_TERM_PROPERTY.c_str(), -1);
    return true;
}

}  // namespace

int QZDictionaryLookup::getLookup(const Book& book, const char* initText,
                                  const std::string& nameText,
                                  std::shared_ptr<ILookupDictionary>& dictionary) {
    return LookupDictionary::getInstance(book, initText, nameText, dictionary);
}

bool QZDictionaryLookup::isIndexSupported(const Book& book) {
    return LookupUtils::isDictionary(book);
}

int QZDictionaryLookup::getIndices(const Book&, std::vector<std::string>& names) {
    // Appends to the caller's list without clearing it, and the book plays no part in the answer.
    names.push_back("in_in");
    return 0;
}

// Resolves the two property ids first, since the indexer works with ids and not names, then turns
// its true or false into 0 or 2.
int QZDictionaryLookup::getIndexWordList(const Book& book, const std::string& word, int count,
                                         IndexItems& items) {
    qzsdk::PropertyName term = 0;
    qzsdk::PropertyName unnormalized = 0;
    if (!facadeProperties(book, term, unnormalized)) return 2;
    return QZDictionaryIndexer::getIndexWordList(book, word, term, unnormalized, count, items) ? 0
                                                                                               : 2;
}

// Unlike the search by word, this starts from a position and can run either way; the entry at the
// pid is not on the page.
int QZDictionaryLookup::getIndexWordList(const Book& book, int pid, int count,
                                         IndexDirection direction, IndexItems& items) {
    qzsdk::PropertyName term = 0;
    qzsdk::PropertyName unnormalized = 0;
    if (!facadeProperties(book, term, unnormalized)) return 2;
    return QZDictionaryIndexer::getIndexWordList(book, pid, term, unnormalized, count, direction,
                                                 items)
               ? 0
               : 2;
}

// Finds the item that lies count items away from the pid by building the whole page up to it, so
// the cost grows with the count.
int QZDictionaryLookup::getIndexWordAt(const Book& book, int pid, int count,
                                       IndexDirection direction,
                                       std::shared_ptr<IIndexItem>& item) {
    // A count of 0 makes an empty page, which has no item to give.
    if (count < 1) return 2;
    IndexItems page;
    // A short page means the dictionary ended before that many items were found; the result is
    // then 2 and the caller's item is left untouched.
    if (getIndexWordList(book, pid, count, direction, page) != 0 ||
        page.size() != static_cast<std::size_t>(count)) {
        return 2;
    }
    // Pages are in reading order in both directions, so the farthest item is at the front of a
    // backward page and at the back of a forward one. With items A to E and a count of 3, going
    // back from D gives A, B, C and picks A; going forward from A gives B, C, D and picks D.
    const auto& chosen = direction == backward ? page.front() : page.back();
    item = std::make_shared<IndexItem>(chosen->getTitle(), chosen->getPosition());
    return 0;
}

}  // namespace QZDictionary
