// A reading order: a named sequence of sections that a reader pages through. Reading
// orders live inside the document data and the book metadata, not in fragments of their own.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "qzds/StringTable.h"
#include "qzsdk/SymbolIDs.h"

namespace qzsdk {

class IBookContent;
class IonWriter;

class IReadingOrder {
  public:
    virtual ~IReadingOrder() = default;
    virtual int getTitle(qzds::ImmutableString& out) = 0;
    virtual SymbolID getName() = 0;
    virtual unsigned getSectionCount() = 0;
    // 0 when the order is empty.
    virtual SymbolID getFirstSection() = 0;
    // The section after the first occurrence of `section`; 0 when absent or last.
    virtual SymbolID getNextSection(SymbolID section) = 0;
    // The section before the last occurrence of `section`; 0 when absent or first.
    virtual SymbolID getPreviousSection(SymbolID section) = 0;
    // 0 when the index is outside the order.
    virtual SymbolID getSection(int index) = 0;
    // The index of the first occurrence; -1 when absent.
    virtual int getSectionIndex(SymbolID section) = 0;
    // The vector itself, unlocked: read it only while nobody edits the order.
    virtual std::vector<SymbolID>& getSections() = 0;
    // Inserts before `index`; appends when the index is outside the order. 0.
    virtual int insertSection(SymbolID section, int index) = 0;
    // Erases the first occurrence; 13 when absent.
    virtual int removeSection(SymbolID section) = 0;
};

class ReadingOrderWrapper : public IReadingOrder {
  public:
    ReadingOrderWrapper(SymbolID name, qzds::ImmutableString const& title,
                        std::vector<SymbolID> const& sections);

    int getTitle(qzds::ImmutableString& out) override;
    SymbolID getName() override { return name_; }
    unsigned getSectionCount() override;
    SymbolID getFirstSection() override;
    SymbolID getNextSection(SymbolID section) override;
    SymbolID getPreviousSection(SymbolID section) override;
    SymbolID getSection(int index) override;
    int getSectionIndex(SymbolID section) override;
    std::vector<SymbolID>& getSections() override { return sections_; }
    int insertSection(SymbolID section, int index) override;
    int removeSection(SymbolID section) override;
    // Writes the order as one struct: its title and name when set, then its sections.
    // 20 on a writer failure (a symbol write's own code is returned as it is).
    int writeBody(std::shared_ptr<IonWriter>& writer);

  private:
    qzds::ImmutableString title_;
    std::vector<SymbolID> sections_;
    SymbolID name_;
    std::mutex mutex_;
};

// Writes every reading order of the content, in index order, each as its own struct: the
// content's codes are returned as they are, 19 for an order that is missing or is not a
// ReadingOrderWrapper, else the order's writing code.
int writeReadingOrders(IBookContent& content, std::shared_ptr<IonWriter>& writer);

// The name under which the book files its reading orders.
using ReadingOrder = ReadingOrderWrapper;

}  // namespace qzsdk
