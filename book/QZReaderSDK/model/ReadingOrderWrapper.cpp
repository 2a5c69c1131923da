// A reading order: a named sequence of sections that a reader pages through. Reading
// orders live inside the document data and the book metadata, not in fragments of their own.
#include "model/ReadingOrderWrapper.h"

#include <algorithm>

#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ResultCodes.h"
#include "writers/IonWriter.h"

namespace qzsdk {

// Keeps section ids in paging order and answers navigation, editing and writing requests on them,
// with 0 standing for "no section". The methods here that use the list hold the mutex for one call
// only, so an index taken from one call can be out of date by the next if another thread edits the
// order. writeReadingOrders goes through a book's orders and lets each write itself with
// writeBody.
ReadingOrderWrapper::ReadingOrderWrapper(SymbolID name, qzds::ImmutableString const& title,
                                         std::vector<SymbolID> const& sections)
    : title_(title), sections_(sections), name_(name) {}

int ReadingOrderWrapper::getTitle(qzds::ImmutableString& out) {
    out = title_;
    return 0;
}

unsigned ReadingOrderWrapper::getSectionCount() {
    std::lock_guard lock(mutex_);
    return static_cast<unsigned>(sections_.size());
}

SymbolID ReadingOrderWrapper::getFirstSection() {
    std::lock_guard lock(mutex_);
    return sections_.empty() ? 0 : sections_.front();
}

SymbolID ReadingOrderWrapper::getNextSection(SymbolID section) {
    std::lock_guard lock(mutex_);
    auto it = std::find(sections_.begin(), sections_.end(), section);
    // The increment runs only after a successful search, because stepping past end() is undefined.
    // In 5, 7, 5 the section after 5 is 7.
    if (it == sections_.end() || ++it == sections_.end()) return 0;
    return *it;
}

SymbolID ReadingOrderWrapper::getPreviousSection(SymbolID section) {
    std::lock_guard lock(mutex_);
    // On a reverse iterator ++ moves towards the front. In 5, 7, 5 the search stops at the last 5
    // and gives 7.
    auto it = std::find(sections_.rbegin(), sections_.rend(), section);
    if (it == sections_.rend() || ++it == sections_.rend()) return 0;
    return *it;
}

SymbolID ReadingOrderWrapper::getSection(int index) {
    std::lock_guard lock(mutex_);
    if (index < 0 || static_cast<std::size_t>(index) >= sections_.size()) return 0;
    return sections_[static_cast<std::size_t>(index)];
}

int ReadingOrderWrapper::getSectionIndex(SymbolID section) {
    std::lock_guard lock(mutex_);
    auto it = std::find(sections_.begin(), sections_.end(), section);
    return it == sections_.end() ? -1 : static_cast<int>(it - sections_.begin());
}

int ReadingOrderWrapper::insertSection(SymbolID section, int index) {
    std::lock_guard lock(mutex_);
    // With three sections, index 1 puts the new one second, while 3, 9 and -1 all append it. A
    // section already present is added again.
    if (index < 0 || static_cast<std::size_t>(index) >= sections_.size()) {
        sections_.push_back(section);
    } else {
        sections_.insert(sections_.begin() + index, section);
    }
    return 0;
}

int ReadingOrderWrapper::removeSection(SymbolID section) {
    std::lock_guard lock(mutex_);
    auto it = std::find(sections_.begin(), sections_.end(), section);
    if (it == sections_.end()) return 13;
    // Later occurrences stay: removing 5 from 5, 7, 5 leaves 7, 5.
    sections_.erase(it);
    return 0;
}

// An early return leaves the containers started so far unfinished, so a nonzero code means the
// output is incomplete.
int ReadingOrderWrapper::writeBody(std::shared_ptr<IonWriter>& writer) {
    if (!writer) return 17;
    if (writer->startContainer(0, tid_STRUCT) != 0) return result::kWriterFailed;
    if (title_.length() > 0 && writer->writeString(qzSymbol("title"), title_.cstring(),
                                                   static_cast<int>(title_.length())) != 0) {
        return result::kWriterFailed;
    }
    if (name_ != 0) {
        if (int rc = writer->writeSymbolField(qzSymbol("reading_order_name"), name_); rc != 0) {
            return rc;
        }
    }
    if (writer->startContainer(qzSymbol("sections"), tid_LIST) != 0) return result::kWriterFailed;
    {
        // Held over the whole loop, so the sections written are one state of the list.
        std::lock_guard lock(mutex_);
        for (SymbolID section : sections_) {
            if (int rc = writer->writeSymbolField(0, section); rc != 0) return rc;
        }
    }
    if (writer->finishContainer() != 0) return result::kWriterFailed;
    return writer->finishContainer() == 0 ? 0 : result::kWriterFailed;
}

// Each order of the content, by index, writes itself.
int writeReadingOrders(IBookContent& content, std::shared_ptr<IonWriter>& writer) {
    unsigned const count = content.getReadingOrderCount();
    for (unsigned i = 0; i < count; ++i) {
        std::shared_ptr<IReadingOrder> order;
        if (int rc = content.getReadingOrderAt(i, order); rc != 0) return rc;
        // writeBody is not part of IReadingOrder, hence the cast. A null order also casts to null
        // and ends in 19.
        auto* own = dynamic_cast<ReadingOrderWrapper*>(order.get());
        if (own == nullptr) return 19;
        if (int rc = own->writeBody(writer); rc != 0) return rc;
    }
    return 0;
}

}  // namespace qzsdk
