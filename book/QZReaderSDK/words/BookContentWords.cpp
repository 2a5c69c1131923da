// The book content's word iterator over a reading order.
#include "model/BookContent.h"
#include "qzsdk/IDigitalBook.h"
#include "words/DocumentWordIterator.h"

namespace qzsdk {

int BookContent::createDocumentWordIterator(std::shared_ptr<IReadingOrder> order,
                                            std::shared_ptr<IWordIterator>& out, int option,
                                            ConditionContextPtr context) {
    // A context passed in wins; the book's own is used when the caller gives none. A null book_
    // goes on to getInstance, which refuses it.
    if (!context && book_) context = book_->getConditionContext();
    std::shared_ptr<DocumentWordIterator> iterator;
    int rc = DocumentWordIterator::getInstance(book_, order, context, option, iterator);
    // On failure the caller's pointer keeps its old value.
    if (rc == 0) out = std::move(iterator);
    return rc;
}

}  // namespace qzsdk
