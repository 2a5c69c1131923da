// The head-word index of a dictionary book and the facade the Java natives call.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "IndexItem.h"
#include "LookupDictionary.h"
#include "qzsdk/IDigitalBook.h"

namespace qzsdk {
class IContentIterator;
}

namespace QZDictionary {

enum IndexDirection : int { forward = 0, backward = 1 };

using IndexItems = std::vector<std::shared_ptr<IIndexItem>>;

// Builds pages of head words by walking the book's structures in reading order.
class QZDictionaryIndexer {
  public:
    using Book = std::shared_ptr<qzsdk::IDigitalBook>;

    static bool canMove(const std::shared_ptr<qzsdk::IContentIterator>& iterator,
                        IndexDirection direction);
    // Up to `count` items walked from the structure after the one holding the pid.
    static bool getIndexWordList(const Book& book, int pid, qzsdk::PropertyName term,
                                 qzsdk::PropertyName unnormalized, int count,
                                 IndexDirection direction, IndexItems& items);
    // The entry's own item, then the page forward from it.
    static bool getIndexWordListStartingFromVZTID(const Book& book,
                                                  const std::shared_ptr<qzsdk::IVZTId>& id,
                                                  const std::string& searchWord,
                                                  qzsdk::PropertyName term,
                                                  qzsdk::PropertyName unnormalized, int count,
                                                  const std::string& language, IndexItems& items);
    // The page starting at the first entry whose term starts with the longest prefix of the
    // word that finds one; the first head word for an empty word.
    static bool getIndexWordList(const Book& book, const std::string& word,
                                 qzsdk::PropertyName term, qzsdk::PropertyName unnormalized,
                                 int count, IndexItems& items);
};

// Results: 0 success, 2 failure.
class QZDictionaryLookup {
  public:
    using Book = std::shared_ptr<qzsdk::IDigitalBook>;

    static int getLookup(const Book& book, const char* initText, const std::string& nameText,
                         std::shared_ptr<ILookupDictionary>& dictionary);
    static bool isIndexSupported(const Book& book);
    static int getIndices(const Book& book, std::vector<std::string>& names);
    static int getIndexWordList(const Book& book, const std::string& word, int count,
                                IndexItems& items);
    static int getIndexWordList(const Book& book, int pid, int count, IndexDirection direction,
                                IndexItems& items);
    // The entry `count` steps away from the pid in the direction.
    static int getIndexWordAt(const Book& book, int pid, int count, IndexDirection direction,
                              std::shared_ptr<IIndexItem>& item);
};

}  // namespace QZDictionary
