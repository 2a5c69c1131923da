// Walking, seeking and extracting the words of a whole reading order.
#include "words/DocumentWordIterator.h"

#include <unicode/uchar.h>

#include <algorithm>

#include "model/ContentIterator.h"
#include "model/IBookPositionInfo.h"
#include "model/Paragraph.h"
#include "model/Structure.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/ResultCodes.h"
#include "words/ICUWordIterator.h"
#include "words/ParagraphText.h"
#include "words/Word.h"

namespace qzsdk {

namespace {

// Returned by seek when a position cannot be reached, and by getPosition when nothing follows the
// last word.
constexpr int kUnreachable = 10;

// Whether a word was marked as running on past its structure. A word of another IWord class counts
// as complete.
bool continuesAfter(IWord const& word) {
    auto const* concrete = dynamic_cast<Word const*>(&word);
    return concrete != nullptr && concrete->continues();
}

// Whether a word begins at the very first character of its structure. pendingWord uses this to
// decide whether the word may reach back into a still earlier structure.
bool startsStructure(IWord const& word) {
    Position start;
    if (word.getStartPosition(start) != 0) return false;
    ElementOffset const& offset = start.getElementOffset();
    return offset.kind() == ElementOffset::Scalar && offset.value() == 0;
}

// The first character of a UTF-8 text; 0 when empty.
UChar32 firstChar(qzds::SharedUnicodeBuf const& text) {
    auto it = text.begin();
    return it.end() ? 0 : static_cast<UChar32>(*it);
}

// Such a structure takes its words from style events and not from segmented text, so whether its
// first word carries on an earlier one cannot be read from the first character alone.
bool iteratesByModel(IStructure& structure) {
    PropertyValue type =
        structure.getRawPropertyList()->getProperty(qzSymbol("word_iteration_type"));
    return type.isSymbol() && type.getPayload() == qzSymbol("model");
}

// Whether a style event at the start of the paragraph marks a word.
bool startsWithModelWord(__Paragraph const& paragraph) {
    for (auto const& event : paragraph.getEvents()) {
        ElementOffset const& offset = event.getOffset();
        // The scan ends at the first event that is not at offset 0, so it relies on the events
        // being ordered by offset.
        if (offset.kind() != ElementOffset::Scalar || offset.value() != 0) break;
        auto const& properties = event.getProperties();
        if (!properties) continue;
        PropertyValue model = properties->getProperty(qzSymbol("model"));
        if (model.isSymbol() && model.getPayload() == qzSymbol("word")) return true;
    }
    return false;
}

// The byte offset of every character of a UTF-8 text, and its length at the end.
std::vector<unsigned> charByteOffsets(unsigned char const* data, unsigned length) {
    // For "aéb", stored as 61 C3 A9 62, the result is 0, 1, 3, 4: three character starts and the
    // length. Character i thus covers the bytes from entry i up to entry i + 1, the last character
    // included.
    std::vector<unsigned> offsets;
    for (unsigned i = 0; i < length; ++i) {
        // Bytes of the form 10xxxxxx continue a character and start none.
        if ((data[i] & 0xC0) != 0x80) offsets.push_back(i);
    }
    offsets.push_back(length);
    return offsets;
}

// Appends bytes [from, to) of a UTF-8 text, leaving soft hyphens out.
void appendWithoutSoftHyphens(qzds::SharedUnicodeBuf& out, unsigned char const* data, unsigned from,
                              unsigned to) {
    // Copies the stretches between soft hyphens, which are C2 AD in UTF-8. For "co", a soft hyphen
    // and "op" over bytes 0 to 6, it appends [0, 2), moves the run to 4 and appends [4, 6) at the
    // end.
    unsigned run = from;
    for (unsigned i = from; i < to; ++i) {
        // The bound on i + 1 keeps the test from reading past the range when its last byte is C2.
        if (data[i] == 0xC2 && i + 1 < to && data[i + 1] == 0xAD) {
            if (i > run) out.appendText(data + run, i - run);
            run = i + 2;
            // Together with the loop's own step this passes over both bytes of the hyphen.
            ++i;
        }
    }
    if (to > run) out.appendText(data + run, to - run);
}

// The last character before byte `end` of a UTF-8 text.
unsigned lastCharBefore(unsigned char const* data, unsigned start, unsigned end) {
    // An empty range has no last character and yields 0, which collectText takes as no hyphen.
    if (end <= start) return 0;
    unsigned i = end - 1;
    while (i > start && (data[i] & 0xC0) == 0x80) --i;
    qzds::SharedUnicodeBuf one(data + i, end - i);
    auto it = one.begin();
    return it.end() ? 0 : *it;
}

}  // namespace

DocumentWordIterator::DocumentWordIterator(IDigitalBook* book, std::shared_ptr<IReadingOrder> order,
                                           std::shared_ptr<IContentIterator> content,
                                           std::shared_ptr<ICUWordIterator> words, int mode)
    : book_(book),
      readingOrder_(std::move(order)),
      contentIterator_(std::move(content)),
      wordIterator_(std::move(words)),
      mode_(mode) {}

// Builds the content iterator and the one-structure word iterator and places the latter on the
// first structure. `out` is written on success alone.
int DocumentWordIterator::getInstance(IDigitalBook* book,
                                      std::shared_ptr<IReadingOrder> const& order,
                                      ContextPtr const& context, int mode,
                                      std::shared_ptr<DocumentWordIterator>& out) {
    if (book == nullptr || !order) return result::kMissingArgument;
    std::shared_ptr<IContentIterator> content;
    if (ContentIterator::getInstance(book, order, context, content, true, false) != 0 || !content) {
        return result::kMissingArgument;
    }
    std::shared_ptr<ICUWordIterator> words;
    if (ICUWordIterator::getInstance(book, mode, words) != 0 || !words)
        return result::kMissingArgument;
    std::shared_ptr<IStructure> first = content->current();
    if (!first) return result::kMissingArgument;
    // No word can be carried into the first structure, so there is no pending word to look for.
    words->setStructure(first, true, nullptr);
    out.reset(new DocumentWordIterator(book, order, std::move(content), std::move(words), mode));
    return 0;
}

// Saving and restoring the place.

int DocumentWordIterator::save(SavedPlace& place) {
    // A place is the structure's id and the word iterator's two cursors. The words themselves are
    // not kept; restore builds them again.
    std::shared_ptr<IStructure> current = contentIterator_->current();
    if (!current) return result::kFailed;
    place.structure = current->getElementID();
    wordIterator_->saveState(place.state);
    return 0;
}

// The order matters: the content iterator must be back on its structure before pendingWord looks
// at what precedes it, and the pending word is needed before the words are rebuilt, since it
// becomes part of the first one.
int DocumentWordIterator::restore(SavedPlace const& place) {
    if (int rc = contentIterator_->seek(place.structure); rc != 0) return rc;
    std::shared_ptr<IWord> pending;
    if (int rc = pendingWord(pending); rc != 0) return rc;
    return wordIterator_->restoreState(contentIterator_->current(), place.state, pending);
}

// Structures and the words they carry over.

bool DocumentWordIterator::hasWords(std::shared_ptr<IStructure> const& structure) const {
    // Alt text counts as words too when the mode asks for it, so a structure without paragraphs
    // may still be a stop on the walk.
    return structure &&
           (!structure->getParagraphs().empty() || wordIterator_->hasAltText(structure));
}

// Finds the word that earlier structures carry into the current one; `out` is null with result 0
// when there is none. Say A and B both end in a hyphenated word that fills the structure, and the
// current one is C. The walk back counts B and then A, the walk forwards grows A's word by B, and
// the iterator returns to C. The joined word is later put in front of C's first word.
int DocumentWordIterator::pendingWord(std::shared_ptr<IWord>& out) {
    out.reset();
    if ((mode_ & kPunctuationJoins) == 0) return 0;
    std::shared_ptr<IStructure> current = contentIterator_->current();
    if (!current) return result::kFailed;
    ElementID const noted = current->getElementID();
    // Back over the structures whose last word runs on into the one after them.
    int counted = 0;
    std::shared_ptr<IWord> found;
    while (contentIterator_->hasPrevious()) {
        std::shared_ptr<IStructure> before = contentIterator_->previous();
        if (!before) break;
        std::shared_ptr<IWord> word;
        if (wordIterator_->lastContinuedWord(before, nullptr, word) != 0 || !word) {
            // Undoes the step onto a structure that carries nothing over, so the iterator stands
            // on the earliest counted structure, where the forward loop must begin.
            contentIterator_->next();
            break;
        }
        ++counted;
        found = word;
        // A word that starts further in has its beginning here, so nothing earlier can belong to
        // it.
        if (!startsStructure(*word)) break;
    }
    // Forwards again, growing the word by each structure it runs through.
    for (int i = 1; i < counted; ++i) {
        std::shared_ptr<IStructure> after = contentIterator_->next();
        if (!after) break;
        std::shared_ptr<IWord> word;
        // If a structure cannot extend the word, the part joined so far is kept.
        if (wordIterator_->lastContinuedWord(after, found, word) == 0 && word) found = word;
    }
    // The search moved the shared content iterator; callers rely on it standing on the same
    // structure as before.
    if (int rc = contentIterator_->seek(noted); rc != 0) return rc;
    out = found;
    return 0;
}

// To be called once the content iterator has reached its new structure. It loads the words there,
// leaving the cursor before the first for a forward walk and behind the last for a backward one.
int DocumentWordIterator::enterCurrent(bool forwards) {
    std::shared_ptr<IWord> pending;
    if (int rc = pendingWord(pending); rc != 0) return rc;
    return wordIterator_->setStructure(contentIterator_->current(), forwards, pending);
}

// Looks one structure ahead and returns. A word is carried on when that structure opens with
// something other than white space, or when it iterates by model and an event marks a word at its
// start. Without paragraphs or a next structure the answer is no.
bool DocumentWordIterator::nextContinuesWord() {
    std::shared_ptr<IStructure> current = contentIterator_->current();
    if (!current || !contentIterator_->hasNext()) return false;
    ElementID const noted = current->getElementID();
    bool continues = false;
    if (std::shared_ptr<IStructure> after = contentIterator_->next()) {
        ParagraphList paragraphs = after->getParagraphs();
        if (!paragraphs.empty()) {
            UChar32 first = firstChar(paragraphs.front()->getText());
            continues = (first != 0 && !u_isUWhiteSpace(first)) ||
                        (iteratesByModel(*after) && startsWithModelWord(*paragraphs.front()));
        }
    }
    contentIterator_->seek(noted);
    return continues;
}

// Looks for the nearest structure with words in one direction. With comeBack it notes the id in
// `ahead` and returns to where it was, which lets hasNext answer without moving. Without it the
// iterator stays on the structure found and the starting one is noted in `behind`. When none is
// found it returns to the start.
int DocumentWordIterator::findStructureWithWords(bool forwards, bool comeBack, bool& found) {
    found = false;
    std::shared_ptr<IStructure> start = contentIterator_->current();
    if (!start) return 0;
    ElementID const startId = start->getElementID();
    // Choosing the two ids by reference lets one loop serve both directions.
    ElementID& ahead = forwards ? nextTextId_ : previousTextId_;
    ElementID& behind = forwards ? previousTextId_ : nextTextId_;
    while (forwards ? contentIterator_->hasNext() : contentIterator_->hasPrevious()) {
        std::shared_ptr<IStructure> structure =
            forwards ? contentIterator_->next() : contentIterator_->previous();
        if (!structure) break;
        if (!hasWords(structure)) continue;
        found = true;
        if (!comeBack) {
            behind = startId;
            return 0;
        }
        ahead = structure->getElementID();
        return contentIterator_->seek(startId);
    }
    ahead = kNoStructure;
    return contentIterator_->seek(startId);
}

// Walking.

int DocumentWordIterator::hasNext(bool& out) {
    // Leaves with an error or with a yes; otherwise `out` is false and the question passes to the
    // following structures.
    if (int rc = wordIterator_->hasNext(out); rc != 0 || out) return rc;
    // An id noted by an earlier call already proves there is a further word, so the search is not
    // repeated.
    if (nextTextId_ == kNoStructure) {
        bool found = false;
        int rc = findStructureWithWords(true, true, found);
        if (rc != 0 || !found) return rc;
    }
    out = true;
    return 0;
}

int DocumentWordIterator::hasPrevious(bool& out) {
    if (int rc = wordIterator_->hasPrevious(out); rc != 0 || out) return rc;
    if (previousTextId_ == kNoStructure) {
        bool found = false;
        int rc = findStructureWithWords(false, true, found);
        if (rc != 0 || !found) return rc;
    }
    out = true;
    return 0;
}

// Gives the next word in either direction, crossing into other structures as needed. A word that
// runs on into the next structure is dropped, because that structure's first word is built with it
// in front. Going forwards, the joined word is still to come; going backwards, it has already been
// given.
int DocumentWordIterator::step(bool forwards, std::shared_ptr<IWord>& out) {
    ElementID& ahead = forwards ? nextTextId_ : previousTextId_;
    ElementID& behind = forwards ? previousTextId_ : nextTextId_;
    for (;;) {
        std::shared_ptr<IWord> word;
        int rc = forwards ? wordIterator_->next(word) : wordIterator_->previous(word);
        if (rc == 0 && word) {
            // The next structure's first word begins with this one and is given instead.
            if (continuesAfter(*word) && nextContinuesWord()) continue;
            out = std::move(word);
            return 0;
        }
        // With no neighbour noted, the search itself moves the content iterator onto the structure
        // and records the one left behind.
        if (ahead == kNoStructure) {
            bool found = false;
            if (findStructureWithWords(forwards, false, found) != 0 || !found)
                return result::kNoFurtherWord;
        } else {
            std::shared_ptr<IStructure> current = contentIterator_->current();
            if (!current) return result::kNoFurtherWord;
            // Noted before the seek, while the iterator still stands on the structure being left;
            // a turn in direction can then go straight back.
            behind = current->getElementID();
            if (int seek = contentIterator_->seek(ahead); seek != 0) return seek;
        }
        if (int enter = enterCurrent(forwards); enter != 0) return enter;
        // The noted id is now the current structure. Kept, it would make the following step seek
        // to the same place again.
        ahead = kNoStructure;
    }
}

int DocumentWordIterator::next(std::shared_ptr<IWord>& out) {
    return step(true, out);
}

int DocumentWordIterator::previous(std::shared_ptr<IWord>& out) {
    return step(false, out);
}

// Replaces the contents of `out`. Fewer words than asked for still count as success: with three
// left, a count of 5 gives three and 0. The error comes when not even one was found, and a count
// of 0 succeeds with nothing.
int DocumentWordIterator::next(int count, std::vector<std::shared_ptr<IWord>>& out) {
    out.clear();
    for (int i = 0; i < count; ++i) {
        std::shared_ptr<IWord> word;
        if (next(word) != 0) break;
        out.push_back(std::move(word));
    }
    return out.empty() && count > 0 ? result::kNoFurtherWord : 0;
}

// The words come in the order they are met, the one nearest the cursor first, so reversed against
// the text.
int DocumentWordIterator::previous(int count, std::vector<std::shared_ptr<IWord>>& out) {
    out.clear();
    for (int i = 0; i < count; ++i) {
        std::shared_ptr<IWord> word;
        if (previous(word) != 0) break;
        out.push_back(std::move(word));
    }
    return out.empty() && count > 0 ? result::kNoFurtherWord : 0;
}

// Seeking.

int DocumentWordIterator::seekBegin() {
    SavedPlace place;
    if (int rc = save(place); rc != 0) return rc;
    if (contentIterator_->seekBegin() == 0 && contentIterator_->current() &&
        wordIterator_->setStructure(contentIterator_->current(), true, nullptr) == 0) {
        // The noted ids were neighbours of the structure just left; step would otherwise jump to
        // them from the new place.
        forgetNeighbours();
        return 0;
    }
    int rc = restore(place);
    return rc != 0 ? rc : result::kFailed;
}

int DocumentWordIterator::seekEnd() {
    SavedPlace place;
    if (int rc = save(place); rc != 0) return rc;
    // Unlike the first structure, the last may begin with a word carried in from before, so it is
    // entered through enterCurrent.
    if (contentIterator_->seekEnd() == 0 && contentIterator_->current() &&
        enterCurrent(false) == 0) {
        forgetNeighbours();
        return 0;
    }
    int rc = restore(place);
    return rc != 0 ? rc : result::kFailed;
}

int DocumentWordIterator::seek(Position const& position) {
    SavedPlace place;
    if (int rc = save(place); rc != 0) return rc;
    // Within the same structure the loaded words are kept and just the word cursor has to move.
    if (position.getElementID() != place.structure) {
        if (contentIterator_->seek(position.getElementID()) != 0 || enterCurrent(true) != 0) {
            int rc = restore(place);
            return rc != 0 ? rc : kUnreachable;
        }
    }
    // An offset without stored data names the structure alone, so the walk starts at its first
    // word.
    if (position.getElementOffset().storage().data() == nullptr &&
        wordIterator_->seekBegin() == 0) {
        forgetNeighbours();
        return 0;
    }
    if (wordIterator_->seek(position) == 0) {
        forgetNeighbours();
        return 0;
    }
    int rc = restore(place);
    return rc != 0 ? rc : kUnreachable;
}

// The position of the coming word. Once the word iterator can name none, it is offset 0 of the
// following structure, which is looked up by stepping there and back.
int DocumentWordIterator::getPosition(Position& out) {
    std::shared_ptr<IStructure> current = contentIterator_->current();
    if (!current) return result::kFailed;
    if (wordIterator_->getPosition(out) == 0) return 0;
    ElementID const noted = current->getElementID();
    int rc = kUnreachable;
    if (contentIterator_->hasNext()) {
        if (std::shared_ptr<IStructure> after = contentIterator_->next()) {
            out = Position(after->getElementID(), ElementOffset::scalar(0));
            rc = 0;
        }
    }
    contentIterator_->seek(noted);
    return rc;
}

// Text extraction.

int DocumentWordIterator::getText(Position const& start, Position const& end,
                                  std::shared_ptr<qzds::SharedUnicodeBuf>& out) {
    static unsigned char const kSpace[] = {' '};
    qzds::SharedUnicodeBuf separator(kSpace, 1);
    return getText(start, end, separator, out);
}

// Extracts by position id and puts the walk back afterwards. A range whose end lies before its
// start is refused; equal ends give the text at that one position.
int DocumentWordIterator::getText(Position const& start, Position const& end,
                                  qzds::SharedUnicodeBuf const& separator,
                                  std::shared_ptr<qzds::SharedUnicodeBuf>& out) {
    std::shared_ptr<IBookPositionInfo> positions;
    if (book_->getBookPositionInfo(positions) != 0 || !positions) return result::kFailed;
    unsigned startId = 0;
    unsigned endId = 0;
    if (positions->getPIDForPosition(start, startId) != 0 ||
        positions->getPIDForPosition(end, endId) != 0 || endId < startId) {
        return result::kFailed;
    }
    // 0 stands for no current structure, in which case there is no place to return to.
    ElementID noted = 0;
    bool saved = false;
    unsigned state[2] = {0, 0};
    if (std::shared_ptr<IStructure> current = contentIterator_->current()) {
        noted = current->getElementID();
        SymbolID here = 0, first = 0, last = 0;
        if (int rc =
                positions->getSectionForPosition(Position(noted, ElementOffset::scalar(0)), here);
            rc != 0) {
            return rc;
        }
        if (int rc = positions->getSectionForPosition(start, first); rc != 0) return rc;
        if (int rc = positions->getSectionForPosition(end, last); rc != 0) return rc;
        // The word cursors are saved when the current structure, the start and the end are not all
        // in one section; within a single section just the content iterator is moved back.
        if (here != first || here != last) {
            wordIterator_->saveState(state);
            saved = true;
        }
    }
    auto text = std::make_shared<qzds::SharedUnicodeBuf>();
    out = text;
    int result = collectText(start, startId, end, endId, separator, *text);
    if (noted != 0) {
        if (int rc = contentIterator_->seek(noted); rc != 0) return rc;
        if (saved) {
            int rc = wordIterator_->restoreState(contentIterator_->current(), state, nullptr);
            if (rc != 0) return rc;
        }
    }
    // An empty extract is reported as a failure even when collecting went without error; `out`
    // then points to an empty buffer.
    return text->charLength() == 0 ? result::kFailed : result;
}

// Walks the structures from the one holding the start and appends the part of each that lies in
// the range, block by block. Ids decide which structures matter, character indices where the first
// and last are cut, and byte offsets what is copied.
int DocumentWordIterator::collectText(Position const& start, unsigned startId, Position const& end,
                                      unsigned endId, qzds::SharedUnicodeBuf const& separator,
                                      qzds::SharedUnicodeBuf& text) {
    if (contentIterator_->seek(start.getElementID()) != 0) return 0;
    std::shared_ptr<IBookPositionInfo> positions;
    book_->getBookPositionInfo(positions);
    // Kept outside the structure loop, so a block that ends one structure is also separated from
    // the first block of the next.
    bool separatorPending = false;
    bool assembledAny = false;
    unsigned lastAssembled = 0;
    for (std::shared_ptr<IStructure> structure = contentIterator_->current(); structure;) {
        if (!structure->getParagraphs().empty()) {
            ParagraphText assembled(positions.get());
            assembled.appendStructure(structure, false, false);
            if (assembled.charLength() > 0) {
                assembled.closeBlock(true);
                unsigned const first = assembled.firstPositionId();
                unsigned const last = assembled.lastPositionId();
                lastAssembled = last;
                assembledAny = true;
                // This structure begins behind the end of the range, so nothing further can belong
                // to it.
                if (endId < first) break;
                // A structure that ends before the start adds nothing, but the walk goes on to the
                // next.
                if (last >= startId) {
                    unsigned from = 0;
                    unsigned to = assembled.charLength() - 1;
                    unsigned index = 0;
                    bool exact = false;
                    if (first < startId) {
                        if (int rc = assembled.charIndexOf(start, index, exact); rc != 0) return rc;
                        // When the start has no character of its own, the text begins one past the
                        // index found.
                        from = index + (exact ? 0 : 1);
                    }
                    if (endId < last) {
                        if (int rc = assembled.charIndexOf(end, index, exact); rc != 0) return rc;
                        to = index;
                    }
                    unsigned char const* data = assembled.text().getRawData();
                    std::vector<unsigned> bytes =
                        charByteOffsets(data, assembled.text().byteLength());
                    unsigned const chars = static_cast<unsigned>(bytes.size() - 1);
                    unsigned const byteFrom = bytes[std::min(from, chars)];
                    // The last byte to copy, inclusive. In "aéb" with `to` at 1, entry 2 is 3, so
                    // the result is 2, the second byte of é. It is signed because a text without
                    // characters gives -1, which the following test turns away.
                    int const byteTo = static_cast<int>(bytes[std::min(to + 1, chars)]) - 1;
                    if (byteTo >= static_cast<int>(byteFrom)) {
                        unsigned cursor = byteFrom;
                        for (auto const& block : assembled.blocks()) {
                            // Blocks that end at or before the first byte wanted are passed over
                            // without a separator.
                            if (block.byteEnd <= byteFrom) continue;
                            if (separatorPending) {
                                text.appendText(separator.getRawData(), separator.byteLength());
                            }
                            // The block is cut where the range ends, and the next line keeps it
                            // within the text's own bytes.
                            unsigned stop = std::min<unsigned>(block.byteEnd,
                                                               static_cast<unsigned>(byteTo) + 1);
                            stop = std::min(stop, bytes.back());
                            if (stop > cursor) appendWithoutSoftHyphens(text, data, cursor, stop);
                            cursor = std::max(cursor, block.byteEnd);
                            unsigned lastChar =
                                lastCharBefore(data, 0, std::min(block.byteEnd, bytes.back()));
                            // A block ending in a soft or non-breaking hyphen runs on into the
                            // next, so no separator is put between them.
                            separatorPending = lastChar != 0x00AD && lastChar != 0x2011;
                            if (block.byteEnd > static_cast<unsigned>(byteTo)) break;
                        }
                    }
                }
            }
        }
        // assembledAny is needed because lastAssembled starts at 0: an end id of 0 would otherwise
        // stop the walk before any text was seen.
        if (assembledAny && lastAssembled >= endId) break;
        if (!contentIterator_->hasNext()) break;
        structure = contentIterator_->next();
    }
    return 0;
}

}  // namespace qzsdk
