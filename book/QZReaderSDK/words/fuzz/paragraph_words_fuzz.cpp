// Reads arbitrary bytes as the fragments of a text book, then assembles the text of every
// structure in reading order, maps its characters to positions and back, and walks, seeks
// and reads its words in several modes.
#include <cstdint>
#include <string>

#include <FuzzScratch.h>
#include "content/IContentIterator.h"
#include "model/DigitalBook.h"
#include "model/IBookPositionInfo.h"
#include "model/Structure.h"
#include "storage/BookFactory.h"
#include "words/ICUWordIterator.h"
#include "words/ParagraphText.h"

namespace {

constexpr int kMaxStructures = 64;
// Caps the characters mapped in assemble() and, separately, the forward and the backward steps in
// walk().
constexpr int kMaxSteps = 512;

// Appends the structure, closes its last block, then takes up to kMaxSteps characters to a
// position and back. The results of the way back are ignored: the calls are made for their effect
// on memory, not to compare answers.
void assemble(std::shared_ptr<qzsdk::IStructure> const& structure, qzsdk::IBookPositionInfo* info,
              bool placeholders, bool boundaries) {
    qzsdk::ParagraphText text(info);
    text.appendStructure(structure, placeholders, boundaries);
    text.closeBlock(true);
    unsigned limit = text.charLength() < kMaxSteps ? text.charLength() : kMaxSteps;
    for (unsigned i = 0; i < limit; ++i) {
        qzsdk::Position position;
        if (text.positionAt(i, position) != 0) continue;
        unsigned index = 0;
        bool exact = false;
        text.charIndexOf(position, index, exact);
    }
    text.firstPositionId();
    text.lastPositionId();
}

// Loads one structure in the given mode and drives one iterator through a fixed sequence:
// forwards, backwards, a seek to every start collected, then saved state and continued words.
// Later steps run on whatever state the earlier ones left.
void walk(qzsdk::IDigitalBook* book, std::shared_ptr<qzsdk::IStructure> const& structure,
          int mode) {
    std::shared_ptr<qzsdk::ICUWordIterator> words;
    if (qzsdk::ICUWordIterator::getInstance(book, mode, words) != 0) return;
    if (words->setStructure(structure, true, nullptr) != 0) return;
    std::shared_ptr<qzsdk::IWord> word;
    std::vector<qzsdk::Position> starts;
    // The step count is tested first, so reaching the limit does not consume one more word.
    for (int i = 0; i < kMaxSteps && words->next(word) == 0; ++i) {
        qzsdk::Position start;
        // The result is not checked, so a word without a start adds a default position, which is
        // then sought like the others.
        word->getStartPosition(start);
        starts.push_back(start);
    }
    // Begins from where the forward loop stopped, so the words are met in reverse without a
    // seekEnd().
    for (int i = 0; i < kMaxSteps && words->previous(word) == 0; ++i) {
    }
    for (auto const& start : starts) {
        if (words->seek(start) == 0) words->next(word);
        // Asked for even after a failed seek, so getPosition also runs on an iterator that next()
        // has not just moved.
        qzsdk::Position position;
        words->getPosition(position);
    }
    unsigned state[2];
    words->saveState(state);
    // Restores onto the structure already loaded, passing the word left from the seeks as the
    // pending word; it may be empty if the structure had none.
    words->restoreState(structure, state, word);
    std::shared_ptr<qzsdk::IWord> continued;
    words->lastContinuedWord(structure, word, continued);
    // Loads the structure once more with the flag false, where the first load passed true, and
    // with the continued word just asked for, which stays empty if there is none. The previous()
    // call then steps back at once from that state.
    words->setStructure(structure, false, continued);
    words->previous(word);
}

void readBook(std::string const& path) {
    std::shared_ptr<qzsdk::IDigitalBook> book;
    if (qzsdk::openBook(book, path.c_str()) != 0 || !book) return;
    std::shared_ptr<qzsdk::IBookContent> content;
    std::shared_ptr<qzsdk::IBookPositionInfo> info;
    std::shared_ptr<qzsdk::IReadingOrder> order;
    std::shared_ptr<qzsdk::IContentIterator> structures;
    if (book->getBookContent(content) != 0 || !content) return;
    // The result is left unchecked, so info may stay empty; assemble() then hands ParagraphText a
    // null pointer.
    book->getBookPositionInfo(info);
    if (content->getDefaultReadingOrder(order) != 0 ||
        content->createContentIterator(order, structures, nullptr, false) != 0 || !structures) {
        return;
    }
    for (int count = 0; count < kMaxStructures && structures->hasNext(); ++count) {
        auto structure = structures->next();
        // A null structure is skipped but still uses up one of the kMaxStructures turns.
        if (!structure) continue;
        // The two calls cover placeholders and word boundaries both on and both off; the mixed
        // settings are not tried.
        assemble(structure, info.get(), true, true);
        assemble(structure, info.get(), false, false);
        // The modes are bit sets: 2 alone, 13 (1, 4 and 8) and 6 (2 and 4). Bits 1 and 2 are not
        // combined, as getInstance refuses that pair and walk() would return at once.
        for (int mode : {2, 1 | 4 | 8, 2 | 4}) walk(book.get(), structure, mode);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    static std::string const path = fuzzscratch::file("book.txt");
    static bool const started = (qzsdk::BookFactory::initialize(), true);
    (void)started;
    // Only the first line is supplied, so unlike a harness with a ready-made header, the input
    // must bring its own sections and reading order before any structure is reached.
    if (fuzzscratch::write(path, data, size, "QuorinDigitalBook\n")) readBook(path);
    fuzzscratch::clearInput();
    return 0;
}
