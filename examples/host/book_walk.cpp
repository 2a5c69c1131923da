// Walks a book in reading order, printing where each structure's first word stands.
#include "book_walk.h"

#include "book_content.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "content/IContentIterator.h"
#include "content/IWordIterator.h"
#include "model/IBookPositionInfo.h"
#include "model/ReadingOrderWrapper.h"
#include "model/Structure.h"
#include "qzds/SharedUnicodeBuf.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ISymbolTable.h"
#include "qzsdk/Position.h"
#include "words/ICUWordIterator.h"

namespace example {

namespace {

// Gives the element id and offset, then whatever the position tables can add. Element 5 at offset
// 0 may print as "(5, 0), position id 120, location 3", or as plain "(5, 0)" when both lookups
// return nonzero.
std::string describe(qzsdk::IBookPositionInfo& positions, qzsdk::Position const& at) {
    std::string out = "(" + std::to_string(at.getElementID()) + ", " +
                      std::to_string(at.getElementOffset().value()) + ")";
    unsigned pid = 0, location = 0;
    if (positions.getPIDForPosition(at, pid) == 0) out += ", position id " + std::to_string(pid);
    if (positions.getLocationForPosition(at, location) == 0) {
        out += ", location " + std::to_string(location);
    }
    return out;
}

// One structure and where its first word stands.
void printStructure(qzsdk::IBookContent& content, qzsdk::IBookPositionInfo& positions,
                    std::shared_ptr<qzsdk::IStructure> const& structure) {
    // The line is left open here and closed at the end of the function, whether or not a word was
    // found.
    std::printf("    structure %u", structure->getElementID());
    std::shared_ptr<qzsdk::IWordIterator> words;
    std::shared_ptr<qzsdk::IWord> word;
    std::shared_ptr<qzds::SharedUnicodeBuf> text;
    qzsdk::Position start;
    // The order matters: each step uses the object filled in by the one before, and the chain
    // stops at the first that fails. Then the line is just "structure 12", and no failure is
    // counted. A single call of next() is enough for the first word.
    if (content.createICUWordIterator(structure, qzsdk::kPunctuationJoins, words) == 0 && words &&
        words->next(word) == 0 && word && word->getText(text) == 0 && text &&
        word->getStartPosition(start) == 0) {
        std::printf(": first word \"%s\" at %s", textOf(*text).c_str(),
                    describe(positions, start).c_str());
    }
    std::printf("\n");
}

int walkSection(qzsdk::IDigitalBook& book, qzsdk::IBookContent& content,
                qzsdk::IBookPositionInfo& positions, qzsdk::SymbolID section) {
    std::printf("  section %s, first location %u\n",
                book.getSymbolTable()->getSymbolString(section).c_str(),
                positions.getFirstLocationForSection(section));
    std::shared_ptr<qzsdk::IContentIterator> structures;
    // The list holds just this section, which limits the walk to it.
    int result = content.createContentIterator(std::vector<qzsdk::SymbolID>{section}, structures,
                                               nullptr, false);
    if (result != 0 || !structures) {
        std::printf("    cannot be walked (%d)\n", result);
        return 1;
    }
    // The walk starts from current(), because starting with next() would pass over the structure
    // the iterator already stands on. A null pointer ends it.
    for (auto structure = structures->current(); structure; structure = structures->next()) {
        printStructure(content, positions, structure);
    }
    return 0;
}

int printAnchor(qzsdk::IBookContent& content, qzsdk::IBookPositionInfo& positions) {
    qzsdk::SymbolID name = 0;
    qzsdk::AnchorRecord anchor;
    // The name is looked up first because the record is fetched by its symbol id. A book without
    // an "opening" anchor makes the whole walk return 1.
    if (content.lookupSymbol(name, "opening") != 0 || content.getAnchorRecord(name, anchor) != 0) {
        std::printf("anchor opening: not found\n");
        return 1;
    }
    std::printf("anchor opening: at %s\n", describe(positions, anchor.position).c_str());
    return 0;
}

}  // namespace

int walkBook(qzsdk::IDigitalBook& book) {
    std::shared_ptr<qzsdk::IBookContent> content;
    std::shared_ptr<qzsdk::IBookPositionInfo> positions;
    std::shared_ptr<qzsdk::IReadingOrder> order;
    // The reading order comes from the content, so the content must be fetched and checked before
    // it; the chain stops at the first step that fails.
    if (book.getBookContent(content) != 0 || !content ||
        book.getBookPositionInfo(positions) != 0 || !positions ||
        content->getDefaultReadingOrder(order) != 0 || !order) {
        std::printf("walk: the book has no content or positions\n");
        return 1;
    }
    unsigned locations = 0;
    positions->getNumberOfLocations(locations);
    std::printf("walk of the default reading order, %u location(s):\n", locations);
    // Sections and the anchor add 0 or 1 each, so an unreadable section does not stop the walk.
    // Two such sections and a missing anchor make 3, returned as 1.
    int failures = 0;
    for (qzsdk::SymbolID section : order->getSections()) {
        failures += walkSection(book, *content, *positions, section);
    }
    failures += printAnchor(*content, *positions);
    return failures == 0 ? 0 : 1;
}

}  // namespace example
