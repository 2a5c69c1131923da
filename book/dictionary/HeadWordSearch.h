// The head-word search a read-only dictionary keeps between lookups: the head-word index is
// resolved once, and each search reads the ids in place through the store's kept query of it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "qzsdk/IDigitalBook.h"

namespace qzsdk {
class IDBStorage;
class IndexIdReader;
class IVZTId;
}  // namespace qzsdk

namespace QZDictionary {

class HeadWordSearch {
  public:
    using IdList = std::vector<std::shared_ptr<qzsdk::IVZTId>>;

    // Null unless the book is the book SDK's own database book (whose searches the kept one
    // answers for), its "dictionary" namespace indexes the property and its store keeps a
    // query of that index. Only for a book whose indexes cannot change while it is open.
    static std::unique_ptr<HeadWordSearch> make(const std::shared_ptr<qzsdk::IDigitalBook>& book,
                                                qzsdk::PropertyName property);

    // Told each found id's symbol as soon as it is made, while the search goes on.
    using FoundHook = void (*)(void* context, qzsdk::SymbolID symbol);

    // The entries whose property equals the text, in the store's order, appended to `ids`,
    // and with `texts` each id's text. False when the store fails. An empty text is not
    // searched here (false, nothing found): the book's search manager decides what it matches.
    bool find(const std::string& text, IdList& ids, std::vector<std::string>* texts = nullptr,
              FoundHook hook = nullptr, void* hookContext = nullptr) const;

    HeadWordSearch(qzsdk::IDigitalBook* book, std::shared_ptr<qzsdk::IDBStorage> database,
                   std::unique_ptr<qzsdk::IndexIdReader> reader);
    ~HeadWordSearch();

  private:
    // Owned by the dictionary's book, which outlives this search.
    qzsdk::IDigitalBook* book_;
    // The store outlives its reader.
    std::shared_ptr<qzsdk::IDBStorage> database_;
    std::unique_ptr<qzsdk::IndexIdReader> reader_;
};

}  // namespace QZDictionary
