// The head-word index: pages of entries walked in reading order.
#include <algorithm>

#include "LookupUtils.h"
#include "NormalizerFactory.h"
#include "QZDictionaryLookup.h"
#include "content/IContentIterator.h"
#include "model/IBookPositionInfo.h"
#include "model/ReadingOrderWrapper.h"
#include "model/Structure.h"
#include "model/VZTIdBase.h"
#include "search/SearchManager.h"

namespace QZDictionary {

namespace {

// Moves without checking, so canMove has to have said yes for the same direction first.
void indexerMove(const std::shared_ptr<qzsdk::IContentIterator>& iterator,
                 IndexDirection direction) {
    if (direction == backward) {
        iterator->previous();
    } else {
        iterator->next();
    }
}

}  // namespace

bool QZDictionaryIndexer::canMove(const std::shared_ptr<qzsdk::IContentIterator>& iterator,
                                  IndexDirection direction) {
    return direction == backward ? iterator->hasPrevious() : iterator->hasNext();
}

// Finds the structure at the pid, steps off it, then gathers head words in the given direction
// until the page is full or the order ends. Items already in the vector count towards the page
// size.
bool QZDictionaryIndexer::getIndexWordList(const Book& book, int pid, qzsdk::PropertyName term,
                                           qzsdk::PropertyName unnormalized, int count,
                                           IndexDirection direction, IndexItems& items) {
    if (count < 1) return true;
    std::shared_ptr<qzsdk::IBookPositionInfo> info;
    std::shared_ptr<qzsdk::IBookContent> content;
    std::shared_ptr<qzsdk::IReadingOrder> order;
    std::shared_ptr<qzsdk::IContentIterator> iterator;
    qzsdk::Position position;
    std::string in;
    std::string out;
    // The order of these calls matters: each one uses what an earlier one filled in, and the first
    // failure stops the chain before an empty pointer is used.
    if (!book || book->getBookPositionInfo(info) != 0 || !info ||
        info->getPositionForPID(static_cast<unsigned>(pid), position) != 0 ||
        book->getBookContent(content) != 0 || !content ||
        content->getDefaultReadingOrder(order) != 0 || !order ||
        content->createContentIterator(order->getSections(), iterator, nullptr, false) != 0 ||
        !iterator || iterator->seek(position.getElementID()) != 0 ||
        LookupUtils::populateInandOutLanguage(book, in, out) != 0) {
        return false;
    }
    // The structure holding the pid is not listed; when nothing follows it in the
    // direction, the page gains nothing (rather than the start structure again).
    bool more = canMove(iterator, direction);
    if (more) indexerMove(iterator, direction);
    const std::size_t limit = static_cast<std::size_t>(count);
    // Every structure is taken up to and including the last one in the direction.
    while (more && items.size() < limit) {
        // The result of the head-word call is ignored on purpose of the walk: a structure that
        // yields no item is passed over and does not end the page. As a call adds at most one
        // item, the page cannot overshoot the limit.
        if (auto structure = iterator->current()) {
            LookupUtils::getHeadWordsAndVariants(book, term, unnormalized, structure, in, items,
                                                 std::string());
        }
        if (!canMove(iterator, direction)) break;
        indexerMove(iterator, direction);
    }
    // A backward walk collects the nearest entry first, so the page is turned round to reading
    // order. The whole vector is reversed, so a backward caller should pass it empty.
    if (direction == backward) std::reverse(items.begin(), items.end());
    return true;
}

// Puts the entry itself on the page first, then lets the forward walk add what follows. With an
// empty vector and a count of 5, that is one item for the entry and up to four after it.
bool QZDictionaryIndexer::getIndexWordListStartingFromVZTID(
    const Book& book, const std::shared_ptr<qzsdk::IVZTId>& id, const std::string& searchWord,
    qzsdk::PropertyName term, qzsdk::PropertyName unnormalized, int count,
    const std::string& language, IndexItems& items) {
    std::shared_ptr<qzsdk::IStructure> structure;
    if (!LookupUtils::getStructure(book, id, structure)) return false;
    if (!LookupUtils::getHeadWordsAndVariants(book, term, unnormalized, structure, language, items,
                                              searchWord)) {
        return false;
    }
    uint32_t pid = 0;
    if (!LookupUtils::getStartPosition(book, id, pid)) return false;
    // The walk skips the structure at its start pid, which keeps the entry added above from being
    // listed twice. A page that ends up empty is reported as failure.
    return getIndexWordList(book, static_cast<int>(pid), term, unnormalized, count, forward,
                            items) &&
           !items.empty();
}

// Opens the page at the first entry found for the word, shortening the word from its end until
// some entry starts with it. If "cart" finds nothing, "car" is tried, then "ca", then "c".
bool QZDictionaryIndexer::getIndexWordList(const Book& book, const std::string& word,
                                           qzsdk::PropertyName term,
                                           qzsdk::PropertyName unnormalized, int count,
                                           IndexItems& items) {
    std::string text = word;
    LookupUtils::stripAllPunctuations(text);
    std::string in;
    std::string out;
    if (LookupUtils::populateInandOutLanguage(book, in, out) != 0) return false;
    // May be empty for a language without a normaliser; the text is then searched as it stands.
    auto normalizer = NormalizerFactory::getNormalizer(NormalizerFactory::getLanguageEnum(in));
    while (true) {
        // Nothing is left to match, either from the start or after every shorter form missed, so
        // the page opens at the dictionary's first head word. This is also what ends the loop.
        if (text.empty()) {
            LookupUtils::Id first;
            if (LookupUtils::getStartContainer(book, term, first) != 0) return false;
            return getIndexWordListStartingFromVZTID(book, first, std::string(), term, unnormalized,
                                                     count, in, items);
        }
        const std::string searched = normalizer ? normalizer->normalize(text.c_str()) : text;
        std::shared_ptr<qzsdk::ISearchResult> result;
        // Match 1 asks for terms that start with the text, and the limit of 1 is enough because
        // only the first hit is used.
        if (LookupUtils::lookupHeadWord(book, searched, term, result, 1, 1) && result->hasNext()) {
            std::shared_ptr<qzsdk::ICoreObjectID> entry;
            result->next(entry);
            auto id = std::dynamic_pointer_cast<qzsdk::IVZTId>(entry);
            if (!id) return false;
            // Passes the text before normalising, not the searched form, as the word that picks
            // the variant.
            return getIndexWordListStartingFromVZTID(book, id, text, term, unnormalized, count, in,
                                                     items);
        }
        items.clear();
        // Shortens the text itself and not its normalised form, so each round normalises afresh.
        text = LookupUtils::removeLastCharacter(text);
    }
}

}  // namespace QZDictionary
