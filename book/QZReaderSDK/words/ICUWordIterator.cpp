// The word iterator of one structure: loading a paragraph's words and moving between them.
#include "words/ICUWordIterator.h"

#include <string>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "model/DocumentData.h"
#include "model/IBookPositionInfo.h"
#include "model/Structure.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/ResultCodes.h"
#include "words/Utf8Chars.h"

namespace qzsdk {

namespace {

// Soft hyphens count when words are joined but are taken out of the text of words cut from blocks.
// A zero-width space at the end of a block resets the joining instead.
constexpr UChar32 kSoftHyphen = 0x00AD;
constexpr UChar32 kNonBreakingHyphen = 0x2011;
constexpr UChar32 kZeroWidthSpace = 0x200B;

// The characters that let a word run on past a line break, a paragraph or a structure.
bool isHyphen(UChar32 c) {
    return c == kSoftHyphen || c == kNonBreakingHyphen;
}

// The joining rule: whether a piece of the class joins what came before it.
bool joins(int previousType, int cls) {
    // A word piece joins after punctuation or a hyphen; punctuation joins whatever ranks above
    // kSegmentSpace, so the numeric order of these constants matters. Two word pieces in a row
    // stay apart.
    return (cls == kSegmentWord &&
            (previousType == kSegmentPunctuation || previousType == kSegmentHyphen)) ||
           (cls == kSegmentPunctuation && previousType > kSegmentSpace);
}

// A word whose text cannot be fetched yields an empty string, so joining to it adds nothing.
std::string textOf(IWord const& word) {
    std::shared_ptr<qzds::SharedUnicodeBuf> text;
    if (word.getText(text) != 0 || !text || text->getRawData() == nullptr) return {};
    return std::string(reinterpret_cast<char const*>(text->getRawData()), text->byteLength());
}

// Fails, leaving `out` untouched, for an offset that is not scalar or has no stored data, so that
// such an offset is not mistaken for 0.
bool scalarOf(Position const& position, std::uint32_t& out) {
    ElementOffset const& offset = position.getElementOffset();
    if (offset.kind() != ElementOffset::Scalar || offset.storage().data() == nullptr) return false;
    out = offset.value();
    return true;
}

// The last code point of well-formed UTF-8 bytes; 0 when there are none.
UChar32 lastCodePoint(unsigned char const* bytes, std::int32_t length) {
    if (bytes == nullptr || length <= 0) return 0;
    UChar32 c = 0;
    std::int32_t at = length;
    // U8_PREV steps back from the end over a whole character, however many bytes it takes.
    U8_PREV(bytes, 0, at, c);
    return c;
}

// A new word that carries on an earlier one: its text first, its start and spacing.
struct WordDraft {
    std::string text;
    Position start;
    Position end;
    bool precededBySpace = false;
};

std::shared_ptr<IWord> finish(WordDraft&& draft) {
    auto word = std::make_shared<Word>(wordBufferOf(draft.text));
    word->setStart(draft.start);
    word->setEnd(draft.end);
    word->setPrecededBySpace(draft.precededBySpace);
    return word;
}

// The draft becomes the longer word: the earlier text goes in front, and start and spacing come
// from the earlier word, while the end stays the draft's own. "co" carried onto "op" gives "coop",
// from the start of "co" to the end of "op".
void carryOn(WordDraft& draft, IWord const& earlier) {
    draft.text = textOf(earlier) + draft.text;
    earlier.getStartPosition(draft.start);
    draft.precededBySpace = earlier.isPrecededBySpace();
}

}  // namespace

// Plain words and punctuation joining exclude each other, and trimming control characters is a
// modifier: alone, or with no flag set, it does not make a mode.
bool isValidWordIterationMode(int mode) {
    if ((mode & kPlainWords) && (mode & kPunctuationJoins)) return false;
    return (mode & ~kTrimControlChars) != 0;
}

// positionInfo_ is read from the holder during initialisation, so the holder has to be declared
// before it in the class. The holder keeps the object alive for as long as the raw pointer is
// used.
ICUWordIterator::ICUWordIterator(IDigitalBook* book,
                                 std::shared_ptr<IBookPositionInfo> positionInfo, int mode,
                                 std::shared_ptr<QZWordSegmenter> segmenter)
    : positionInfoHolder_(std::move(positionInfo)),
      positionInfo_(positionInfoHolder_.get()),
      book_(book),
      flags_(mode),
      segmenter_(std::move(segmenter)) {}

// Works without a book too: the language is then English and there is no position information,
// which limits later comparisons to positions within one element.
int ICUWordIterator::getInstance(IDigitalBook* book, int mode,
                                 std::shared_ptr<ICUWordIterator>& out) {
    if (!isValidWordIterationMode(mode)) return result::kMissingArgument;
    std::shared_ptr<IBookPositionInfo> positionInfo;
    std::string language = "en";
    if (book != nullptr) {
        book->getBookPositionInfo(positionInfo);
        std::shared_ptr<IBookContent> content;
        std::shared_ptr<IDocumentData> data;
        qzds::ImmutableString text;
        // Any missing link in this chain leaves the default language in place; it is not treated
        // as an error.
        if (book->getBookContent(content) == 0 && content && content->getDocumentData(data) == 0 &&
            data && data->getLanguage(text) == 0 && text.cstring() != nullptr &&
            text.length() > 0) {
            language.assign(text.cstring(), text.length());
        }
    }
    std::shared_ptr<QZWordSegmenter> segmenter;
    if (createWordSegmenter(language.c_str(), segmenter) != 0) return result::kMissingArgument;
    // The segmenter gets the same flags as the iterator, so both follow one joining mode.
    segmenter->setFlags(mode);
    out.reset(new ICUWordIterator(book, std::move(positionInfo), mode, std::move(segmenter)));
    return 0;
}

bool ICUWordIterator::hasAltText(std::shared_ptr<IStructure> const& structure) const {
    return (flags_ & kIterateAltText) && structure &&
           structure->getRawPropertyList()->hasProperty(qzSymbol("alt_text"), false);
}

// The paragraphs to take words from: the structure's own, or, when it has none and the mode asks
// for it, a single paragraph made from its alt text.
ParagraphList ICUWordIterator::wordParagraphs(std::shared_ptr<IStructure> const& structure) const {
    ParagraphList paragraphs = structure->getParagraphs();
    if (!paragraphs.empty() || !(flags_ & kIterateAltText)) return paragraphs;
    __PropertyList* properties = structure->getRawPropertyList();
    PropertyValue alt = properties->getProperty(qzSymbol("alt_text"));
    if (!alt.isString()) return paragraphs;
    int length = 0;
    char const* text = alt.asRawString(properties->getStringTable(), length);
    auto paragraph =
        std::make_shared<__Paragraph>(0, structure->getPropertyList(), structure->getElementID());
    if (text != nullptr && length > 0) {
        paragraph->getText().appendText(reinterpret_cast<unsigned char const*>(text),
                                        static_cast<unsigned>(length));
    }
    std::vector<PropertyValue> const* list = nullptr;
    PropertyValue boundaries = properties->getProperty(qzSymbol("word_boundary_list"));
    // The list is flat, a start followed by its length: 0, 3, 4, 2 means (0, 3) and (4, 2). With
    // an odd number of entries the pairing is not defined and the whole list is ignored.
    if (boundaries.asList(&list) && list != nullptr && !list->empty() && list->size() % 2 == 0) {
        std::vector<WordBoundary> pairs;
        for (std::size_t i = 0; i < list->size(); i += 2) {
            pairs.emplace_back((*list)[i].asInt(), (*list)[i + 1].asUnsignedInt());
        }
        paragraph->setWordBoundaryList(pairs);
    }
    paragraphs.push_back(std::move(paragraph));
    return paragraphs;
}

bool ICUWordIterator::iteratesByModel(std::shared_ptr<IStructure> const& structure) {
    PropertyValue type =
        structure->getRawPropertyList()->getProperty(qzSymbol("word_iteration_type"));
    return type.isSymbol() && type.getPayload() == qzSymbol("model");
}

// Resets the iterator to a structure with nothing loaded yet, which is shown by the paragraph
// cursor standing at the number of paragraphs. Callers then load a paragraph.
void ICUWordIterator::takeStructure(std::shared_ptr<IStructure> const& structure,
                                    std::shared_ptr<IWord> const& pendingWord) {
    structureId_ = structure->getElementID();
    // Alt text has no offsets in the book's content; seek checks this flag before comparing
    // positions.
    textFromContent_ = !hasAltText(structure);
    modelWords_ = iteratesByModel(structure);
    paragraphs_ = wordParagraphs(structure);
    paragraphCursor_ = paragraphs_.size();
    words_.clear();
    wordCursor_ = 0;
    pendingWord_ = pendingWord;
}

// A structure without paragraphs is accepted and simply has no words. Otherwise the cursor goes
// before the first word or behind the last, and failure to load that paragraph is the result.
int ICUWordIterator::setStructure(std::shared_ptr<IStructure> const& structure, bool forwards,
                                  std::shared_ptr<IWord> const& pendingWord) {
    if (!structure) return result::kUnusableInput;
    takeStructure(structure, pendingWord);
    if (paragraphs_.empty()) {
        wordCursor_ = words_.size();
        return 0;
    }
    return forwards ? seekBegin() : seekEnd();
}

// The state is two indices, meaningful just for the same structure and the same pending word,
// since restoreState has to rebuild the words they count.
void ICUWordIterator::saveState(unsigned state[2]) const {
    state[0] = paragraphs_.empty() ? 0 : static_cast<unsigned>(paragraphCursor_);
    state[1] = words_.empty() ? 0 : static_cast<unsigned>(wordCursor_);
}

int ICUWordIterator::restoreState(std::shared_ptr<IStructure> const& structure,
                                  unsigned const state[2],
                                  std::shared_ptr<IWord> const& pendingWord) {
    if (!structure) return result::kUnusableInput;
    takeStructure(structure, pendingWord);
    // An index equal to the number of paragraphs is allowed: it is the state before anything was
    // loaded. No words exist then, so the second index must be 0.
    if (state[0] > paragraphs_.size()) return result::kFailed;
    if (state[0] < paragraphs_.size() && loadParagraph(state[0]) != 0) return result::kFailed;
    if (state[1] > words_.size()) return result::kFailed;
    wordCursor_ = state[1];
    return 0;
}

// Builds the words of one paragraph and puts the cursor before the first. The pending word belongs
// to the structure's first paragraph and is handed to no other. On failure the paragraph counts as
// current but has no words.
int ICUWordIterator::loadParagraph(std::size_t index) {
    if (index >= paragraphs_.size()) return result::kFailed;
    std::shared_ptr<IWord> pending = index == 0 ? pendingWord_ : nullptr;
    words_.clear();
    wordCursor_ = 0;
    paragraphCursor_ = index;
    std::vector<std::shared_ptr<IWord>> built;
    int result = modelWords_ ? buildEventWords(paragraphs_[index], pending, built)
                             : buildBlockWords(paragraphs_[index], pending, built);
    if (result == 0) words_ = std::move(built);
    return result;
}

// Words as the book marks them: each style event whose model is "word" gives one. With a paragraph
// starting at 10 and the text "the cat", an event at 4 of length 3 gives "cat" from position 14 to
// 16.
int ICUWordIterator::buildEventWords(std::shared_ptr<__Paragraph> const& paragraph,
                                     std::shared_ptr<IWord> const& pending,
                                     std::vector<std::shared_ptr<IWord>>& out) {
    Utf8Chars chars(paragraph->getText());
    unsigned const length = chars.size();
    ElementID const id = paragraph->getElementId();
    unsigned const base = paragraph->getStart();
    for (auto const& event : paragraph->getEvents()) {
        auto const& properties = event.getProperties();
        if (!properties) continue;
        PropertyValue model = properties->getProperty(qzSymbol("model"));
        if (!model.isSymbol() || model.getPayload() != qzSymbol("word")) continue;
        // The event's range is the book's word; it is cut to the paragraph's text.
        ElementOffset const& offset = event.getOffset();
        ElementOffset const& size = event.getLength();
        if (offset.kind() != ElementOffset::Scalar || size.kind() != ElementOffset::Scalar ||
            offset.storage().data() == nullptr || size.storage().data() == nullptr) {
            continue;
        }
        std::uint32_t first = offset.value();
        // Tested before the subtraction below, which would wrap for an event that starts behind
        // the text.
        if (first >= length || size.value() == 0) continue;
        // With 7 characters and an event at 4 of length 9, three characters remain.
        std::uint32_t count = std::min<std::uint32_t>(size.value(), length - first);
        WordDraft draft;
        draft.text.assign(reinterpret_cast<char const*>(chars.data() + chars.byteOf(first)),
                          chars.byteOf(first + count) - chars.byteOf(first));
        draft.start = Position(id, ElementOffset::scalar(base + first));
        // End positions name the last character of the word, not the one after it.
        draft.end = Position(id, ElementOffset::scalar(base + first + count - 1));
        draft.precededBySpace =
            first > 0 && u_isUWhiteSpace(static_cast<UChar32>(chars.at(first - 1)));
        // Carried on just when the event starts the paragraph; a first event further in is a word
        // of its own.
        if (pending && out.empty() && first == 0) carryOn(draft, *pending);
        out.push_back(finish(std::move(draft)));
    }
    // The last word is marked when the paragraph ends in a hyphen, which tells the document
    // iterator to look at the following structure.
    if ((flags_ & kPunctuationJoins) && length > 0 &&
        isHyphen(static_cast<UChar32>(chars.at(length - 1))) && !out.empty()) {
        static_cast<Word&>(*out.back()).setContinues(true);
    }
    return 0;
}

// Classifies a piece by its first and last character. A lone soft hyphen is punctuation in every
// mode, while other hyphens and punctuation marks count as such only when punctuation joins. A
// longer piece ending in a soft hyphen is kSegmentHyphen, so the next word piece can join it.
int ICUWordIterator::segmentClass(UChar32 first, UChar32 last, int length) const {
    if (length == 1 && (first == kSoftHyphen ||
                        ((flags_ & kPunctuationJoins) && (isHyphen(first) || u_ispunct(first))))) {
        return kSegmentPunctuation;
    }
    if (length > 1 && last == kSoftHyphen) return kSegmentHyphen;
    return kSegmentWord;
}

// Cuts a block at the boundaries stored in the book and joins neighbouring pieces by the joining
// rule. Starts and lengths count characters within the block. A join with the previous block's
// word cannot be made here; it is reported through joinsPrevious for makeWords to carry out.
void ICUWordIterator::cutByBoundaries(std::vector<WordBoundary> const& entries,
                                      std::u32string const& chars, int previousType,
                                      std::vector<Segment>& segments, int& lastType,
                                      bool& joinsPrevious) const {
    auto const n = static_cast<long long>(chars.size());
    // A first entry with a negative start says that the word began before this block.
    if (!entries.empty() && entries.front().first < 0) joinsPrevious = true;
    int type = previousType;
    long long reached = 0;
    for (auto const& [entryStart, entryLength] : entries) {
        // Entries come from the book: those outside the block are passed over.
        long long start = std::max(entryStart, 0);
        if (start >= n || entryLength == 0) continue;
        // Calculated in a wider type and cut to the block: with 10 characters, a start of 7 and a
        // length of 5 give 3.
        long long length = std::min<long long>(entryLength, n - start);
        UChar32 first = static_cast<UChar32>(chars[start]);
        int cls = segmentClass(first, static_cast<UChar32>(chars[start + length - 1]),
                               static_cast<int>(length));
        int entryType = cls;
        // Pieces join when nothing lies between them. `reached` starts at 0 and `type` at the
        // previous block's, so a piece at the block's first character is tested against the word
        // before the block.
        if (start == reached && joins(type, cls)) {
            if (segments.empty()) {
                segments.emplace_back(static_cast<int>(start), static_cast<int>(length));
                joinsPrevious = true;
            } else {
                // The last segment is stretched to the end of the new piece: (0, 3) followed by a
                // piece at 3 of length 1 becomes (0, 4).
                segments.back().second = static_cast<int>(start + length - segments.back().first);
            }
            if (cls == kSegmentPunctuation && type > kSegmentSpace) {
                // After a joined hyphen a word piece may join as well. Other joined punctuation
                // becomes kSegmentJoined, a type that joins() does not accept before a word piece.
                entryType = isHyphen(first) ? kSegmentHyphen : kSegmentJoined;
            }
        } else {
            segments.emplace_back(static_cast<int>(start), static_cast<int>(length));
        }
        reached = start + length;
        type = entryType;
    }
    // The type passed to the next block is the last piece's if the pieces reach the end. Otherwise
    // trailing white space or a zero-width space decides, and with neither the caller's value
    // stands.
    if (reached == n) {
        lastType = type;
    } else if (n > 0 && u_isUWhiteSpace(static_cast<UChar32>(chars.back()))) {
        lastType = kSegmentSpace;
    } else if (n > 0 && chars.back() == static_cast<char32_t>(kZeroWidthSpace)) {
        lastType = kSegmentStart;
    }
}

// Assembles the paragraph's text, cuts it block by block and makes words from the pieces.
// previousType carries the end of one block into the next, so a word can be joined across a block
// border; charBase and byteBase say where the block begins in the whole text.
int ICUWordIterator::buildBlockWords(std::shared_ptr<__Paragraph> const& paragraph,
                                     std::shared_ptr<IWord> const& pending,
                                     std::vector<std::shared_ptr<IWord>>& out) {
    ParagraphText text(positionInfo_);
    if (int result = text.appendParagraph(paragraph, true, true); result != 0) return result;
    text.closeBlock(true);
    unsigned char const* bytes = text.text().getRawData();
    // A pending word ended in a hyphen, so the first block is cut as if it followed one.
    int previousType = pending ? kSegmentHyphen : kSegmentStart;
    std::uint32_t charBase = 0;
    std::uint32_t byteBase = 0;
    for (auto const& block : text.blocks()) {
        BlockCut cut;
        cut.charBase = charBase;
        // ICU works on UTF-16, so segment starts and lengths from here on count UTF-16 units, not
        // bytes or characters.
        cut.text = icu::UnicodeString::fromUTF8(
            icu::StringPiece(reinterpret_cast<char const*>(bytes + byteBase),
                             static_cast<int32_t>(block.byteEnd - byteBase)));
        cut.lastType = previousType;
        UChar32 last = cut.text.isEmpty() ? 0 : cut.text.char32At(cut.text.length() - 1);
        if (block.wordBoundaries.empty()) {
            cut.byICU = true;
            segmenter_->cut(cut.text, cut.segments, previousType, cut.lastType);
            // A first piece further in has something between it and the previous word, so it
            // cannot join.
            if (!cut.segments.empty() && cut.segments.front().first == 0) {
                auto [start, length] = cut.segments.front();
                cut.joinsPrevious = joins(
                    previousType, segmentClass(cut.text.char32At(start),
                                               cut.text.char32At(start + length - 1), length));
            }
            // A soft hyphen at the end overrides the segmenter's answer, so that the following
            // block can carry on the word.
            if (cut.lastType != kSegmentHyphen && last == kSoftHyphen)
                cut.lastType = kSegmentHyphen;
        } else {
            std::u32string chars;
            // moveIndex32 steps over surrogate pairs, giving one entry for each character, the
            // unit in which the stored boundaries count.
            for (int32_t i = 0; i < cut.text.length(); i = cut.text.moveIndex32(i, 1)) {
                chars.push_back(static_cast<char32_t>(cut.text.char32At(i)));
            }
            cutByBoundaries(block.wordBoundaries, chars, previousType, cut.segments, cut.lastType,
                            cut.joinsPrevious);
            cut.chars = std::move(chars);
        }
        if (!cut.segments.empty()) {
            if (int result = makeWords(text, cut, previousType, pending, out); result != 0) {
                return result;
            }
        }
        // Blocks before the first word leave the starting type alone, so a pending word is not
        // lost to an empty block.
        if (!out.empty()) previousType = cut.lastType;
        // A line break normally ends a word. When punctuation joins and the block ends in a
        // hyphen, previousType is kept and the word may go on after the break.
        if (block.endsWithBreak) {
            if (out.empty() || !(flags_ & kPunctuationJoins)) {
                previousType = kSegmentStart;
            } else if (isHyphen(last)) {
                auto& word = static_cast<Word&>(*out.back());
                // A word of a single character, such as a hyphen standing alone, is not marked as
                // running on.
                if (word.text()->charLength() > 1) word.setContinues(true);
            } else {
                previousType = kSegmentStart;
            }
        }
        charBase = block.charEnd;
        byteBase = block.byteEnd;
    }
    return 0;
}

// Turns the segments of one block into words with text, positions and spacing, and joins the first
// of them to the word it carries on. Segments are in UTF-16 units when ICU made them and in
// characters when they came from the book, hence the two branches.
int ICUWordIterator::makeWords(ParagraphText const& text, BlockCut const& cut, int previousType,
                               std::shared_ptr<IWord> const& pending,
                               std::vector<std::shared_ptr<IWord>>& out) const {
    bool first = true;
    for (auto [start, length] : cut.segments) {
        WordDraft draft;
        std::uint32_t firstChar = 0;
        std::uint32_t count = 0;
        bool spaceBefore = false;
        if (cut.byICU) {
            if (flags_ & kTrimControlChars) {
                // Removes control characters from the end of the piece, one whole character at a
                // time, but leaves at least one character: "end" followed by a line feed shrinks
                // from 4 units to 3.
                while (length > 1) {
                    int32_t lastAt = cut.text.moveIndex32(start + length, -1);
                    if (lastAt <= start || !u_iscntrl(cut.text.char32At(lastAt))) break;
                    length = lastAt - start;
                }
            }
            // Positions count characters, so the UTF-16 index is converted: behind one character
            // outside the basic plane, a start of 2 is character 1.
            firstChar = cut.charBase + static_cast<std::uint32_t>(cut.text.countChar32(0, start));
            count = static_cast<std::uint32_t>(cut.text.countChar32(start, length));
            cut.text.tempSubString(start, length).toUTF8String(draft.text);
            if (start > 0) {
                spaceBefore = u_isUWhiteSpace(cut.text.char32At(cut.text.moveIndex32(start, -1)));
            }
        } else {
            firstChar = cut.charBase + static_cast<std::uint32_t>(start);
            count = static_cast<std::uint32_t>(length);
            icu::UnicodeString piece;
            for (int i = start; i < start + length; ++i) {
                piece.append(static_cast<UChar32>(cut.chars[static_cast<std::size_t>(i)]));
            }
            piece.toUTF8String(draft.text);
            if (start > 0) {
                spaceBefore = u_isUWhiteSpace(
                    static_cast<UChar32>(cut.chars[static_cast<std::size_t>(start - 1)]));
            }
        }
        if (count == 0) continue;
        // The block holds nothing before its first character, so the end of the previous block
        // tells whether a space came before.
        if (start == 0) spaceBefore = previousType == kSegmentSpace;
        if (int result = text.positionAt(firstChar, draft.start); result != 0) return result;
        if (int result = text.positionAt(firstChar + count - 1, draft.end); result != 0)
            return result;
        draft.precededBySpace = spaceBefore;
        // Taken out after the positions are found, so the word still covers the soft hyphens'
        // places in the book.
        draft.text = withoutSoftHyphens(draft.text);
        if (first) {
            // The paragraph's first word takes the pending one in front. In a later block the
            // previous word is taken back from the list, since the longer word replaces it.
            if (out.empty() && pending) {
                carryOn(draft, *pending);
            } else if (!out.empty() && cut.joinsPrevious) {
                carryOn(draft, *out.back());
                out.pop_back();
            }
        }
        first = false;
        out.push_back(finish(std::move(draft)));
    }
    return 0;
}

// More than a test: when the loaded words are used up it loads following paragraphs until one has
// words, moving the cursor there. A paragraph that fails to load ends the search with no word and
// no error.
int ICUWordIterator::hasNext(bool& out) {
    out = false;
    if (paragraphCursor_ < paragraphs_.size() && wordCursor_ < words_.size()) {
        out = true;
        return 0;
    }
    while (paragraphCursor_ + 1 < paragraphs_.size()) {
        if (loadParagraph(paragraphCursor_ + 1) != 0) return 0;
        if (!words_.empty()) {
            out = true;
            return 0;
        }
    }
    return 0;
}

int ICUWordIterator::next(std::shared_ptr<IWord>& out) {
    bool available = false;
    if (hasNext(available) != 0 || !available) return result::kNoFurtherWord;
    // The cursor stands between words: next gives the word behind it and moves on, previous moves
    // back and gives that word. Calling one after the other returns the same word twice.
    out = words_[wordCursor_++];
    return 0;
}

int ICUWordIterator::hasPrevious(bool& out) {
    out = false;
    if (paragraphCursor_ < paragraphs_.size() && wordCursor_ > 0) {
        out = true;
        return 0;
    }
    // The cursor may equal the number of paragraphs, the state before loading; the search then
    // begins with the last paragraph.
    while (paragraphCursor_ > 0 && paragraphCursor_ <= paragraphs_.size()) {
        if (loadParagraph(paragraphCursor_ - 1) != 0) return 0;
        // Loading leaves the cursor before the first word, but a backward walk has to begin behind
        // the last.
        wordCursor_ = words_.size();
        if (!words_.empty()) {
            out = true;
            return 0;
        }
    }
    return 0;
}

int ICUWordIterator::previous(std::shared_ptr<IWord>& out) {
    bool available = false;
    if (hasPrevious(available) != 0 || !available) return result::kNoFurtherWord;
    out = words_[--wordCursor_];
    return 0;
}

// Adds to `out` without clearing it, unlike the document iterator's version, and refuses a count
// below 1. Finding some but not all of the words is a success.
int ICUWordIterator::next(int count, std::vector<std::shared_ptr<IWord>>& out) {
    if (count < 1) return result::kFailed;
    bool any = false;
    for (int i = 0; i < count; ++i) {
        std::shared_ptr<IWord> word;
        if (next(word) != 0) return any ? 0 : result::kNoFurtherWord;
        out.push_back(std::move(word));
        any = true;
    }
    return 0;
}

// Adds words in backward order, with the same rules for the count and for a partial result as the
// forward version.
int ICUWordIterator::previous(int count, std::vector<std::shared_ptr<IWord>>& out) {
    if (count < 1) return result::kFailed;
    bool any = false;
    for (int i = 0; i < count; ++i) {
        std::shared_ptr<IWord> word;
        if (previous(word) != 0) return any ? 0 : result::kNoFurtherWord;
        out.push_back(std::move(word));
        any = true;
    }
    return 0;
}

int ICUWordIterator::seekBegin() {
    if (paragraphs_.empty()) return result::kFailed;
    return loadParagraph(0);
}

int ICUWordIterator::seekEnd() {
    if (paragraphs_.empty()) return result::kFailed;
    if (int result = loadParagraph(paragraphs_.size() - 1); result != 0) return result;
    wordCursor_ = words_.size();
    return 0;
}

// The test for seek's search over paragraphs: true when the whole paragraph lies before the
// position. Within the same element offsets suffice; across elements the position ids are
// compared.
bool ICUWordIterator::paragraphBefore(std::size_t index, Position const& position,
                                      std::uint32_t offset) {
    auto const& paragraph = paragraphs_[index];
    if (paragraph->getElementId() == position.getElementID()) {
        // A paragraph at 10 with 5 characters covers 10 to 14, so offset 15 is behind it and 14 is
        // not. The sum is widened so that it cannot wrap.
        return offset >=
               static_cast<unsigned long long>(paragraph->getStart()) + paragraph->charLength();
    }
    // Without position information, or when a lookup fails, the answer is no, which makes the
    // search settle at this paragraph or an earlier one.
    if (!positionInfo_) return false;
    ParagraphText text(positionInfo_);
    if (text.appendParagraph(paragraph, true, false) != 0) return false;
    unsigned id = 0;
    if (positionInfo_->getPIDForPosition(position, id) != 0) return false;
    std::uint32_t first = text.firstPositionId();
    std::uint32_t last = text.lastPositionId();
    // An id of 0 stands for a failed lookup.
    return first != 0 && last != 0 && first < id && last < id;
}

// The matching test for words: true when both ends lie before the position. For a word from 4 to
// 6, offset 7 gives true and 6 gives false, because the end is the word's own last character.
bool ICUWordIterator::wordEndsBefore(IWord const& word, Position const& position,
                                     std::uint32_t offset) {
    Position start;
    Position end;
    word.getStartPosition(start);
    word.getEndPosition(end);
    ElementID element = position.getElementID();
    std::uint32_t startOffset = 0;
    std::uint32_t endOffset = 0;
    if (start.getElementID() == element && end.getElementID() == element &&
        scalarOf(start, startOffset) && scalarOf(end, endOffset)) {
        return startOffset < offset && endOffset < offset;
    }
    if (!positionInfo_) return false;
    unsigned id = 0;
    unsigned startId = 0;
    unsigned endId = 0;
    if (positionInfo_->getPIDForPosition(position, id) != 0 ||
        positionInfo_->getPIDForPosition(start, startId) != 0 ||
        positionInfo_->getPIDForPosition(end, endId) != 0) {
        return false;
    }
    return startId < id && endId < id;
}

// Finds the first paragraph, and in it the first word, that does not end before the position. A
// position in the space between two words thus leads to the later one, and one behind the last
// word leaves the cursor at the end. Both searches halve the range, so they need paragraphs and
// words in reading order.
int ICUWordIterator::seek(Position const& position) {
    std::uint32_t offset = 0;
    if (!scalarOf(position, offset)) return result::kFailed;
    std::size_t index = 0;
    // Alt text positions cannot be compared with content offsets, so seeking there goes to the
    // first paragraph and its first word.
    if (textFromContent_) {
        std::size_t high = paragraphs_.size();
        while (index < high) {
            std::size_t middle = index + (high - index) / 2;
            if (paragraphBefore(middle, position, offset)) {
                index = middle + 1;
            } else {
                high = middle;
            }
        }
    }
    if (index >= paragraphs_.size()) {
        // A structure without paragraphs can still be sought at its own beginning, but nowhere
        // else.
        return paragraphs_.empty() && offset == 0 && position.getElementID() == structureId_
                   ? 0
                   : result::kFailed;
    }
    // The current paragraph's words are used as they are and not built again.
    if (index != paragraphCursor_) {
        if (int result = loadParagraph(index); result != 0) return result;
    }
    std::size_t word = 0;
    if (textFromContent_) {
        std::size_t high = words_.size();
        while (word < high) {
            std::size_t middle = word + (high - word) / 2;
            if (wordEndsBefore(*words_[middle], position, offset)) {
                word = middle + 1;
            } else {
                high = middle;
            }
        }
    }
    wordCursor_ = word;
    return 0;
}

// One structure's iterator extracts no ranges, since a range may cross structures;
// DocumentWordIterator does this work.
int ICUWordIterator::getText(Position const&, Position const&,
                             std::shared_ptr<qzds::SharedUnicodeBuf>&) {
    return result::kNotSupported;
}

int ICUWordIterator::getText(Position const&, Position const&, qzds::SharedUnicodeBuf const&,
                             std::shared_ptr<qzds::SharedUnicodeBuf>&) {
    return result::kNotSupported;
}

// The start of the coming word. Behind the last word of a paragraph it is the start of the
// following paragraph, and behind the last paragraph it is an error, on which the document
// iterator turns to the next structure.
int ICUWordIterator::getPosition(Position& out) {
    if (paragraphCursor_ < paragraphs_.size() && wordCursor_ < words_.size()) {
        return words_[wordCursor_]->getStartPosition(out);
    }
    if (paragraphCursor_ >= paragraphs_.size()) return result::kFailed;
    if (paragraphCursor_ + 1 == paragraphs_.size()) return result::kInvalidArgument;
    out = Position(structureId_,
                   ElementOffset::scalar(paragraphs_[paragraphCursor_ + 1]->getStart()));
    return 0;
}

// Gives the structure's last word if it runs on past the end, or kNotFound. It works on any
// structure, not just the one being iterated, and leaves the cursors and loaded words as they are,
// so pendingWord can look back in the middle of a walk.
int ICUWordIterator::lastContinuedWord(std::shared_ptr<IStructure> const& structure,
                                       std::shared_ptr<IWord> const& pendingWord,
                                       std::shared_ptr<IWord>& out) {
    if (!structure) return result::kUnusableInput;
    // When the structure's last paragraph is the one loaded, its words already carry the answer.
    if (!paragraphs_.empty() && paragraphs_.back()->getElementId() == structure->getElementID() &&
        paragraphCursor_ + 1 == paragraphs_.size() && !words_.empty()) {
        auto const& last = static_cast<Word const&>(*words_.back());
        if (!last.continues()) return result::kNotFound;
        out = words_.back();
        return 0;
    }
    if (!(flags_ & kPunctuationJoins)) return result::kNotFound;
    ParagraphList paragraphs = wordParagraphs(structure);
    if (paragraphs.empty()) return result::kNotFound;
    ParagraphText text(positionInfo_);
    // The text alone is assembled first: without a hyphen at the end there is no need to cut it
    // into words.
    if (int result = text.appendParagraph(paragraphs.back(), false, false); result != 0) {
        return result;
    }
    UChar32 last = lastCodePoint(text.text().getRawData(),
                                 static_cast<std::int32_t>(text.text().byteLength()));
    // A hyphen that is the paragraph's whole text carries nothing over.
    if (text.charLength() <= 1 || !isHyphen(last)) return result::kNotFound;
    std::vector<std::shared_ptr<IWord>> built;
    // The words go into a local list, and pendingWord stands in front of the first when it joins,
    // which is how a word grows through several structures.
    int result = iteratesByModel(structure)
                     ? buildEventWords(paragraphs.back(), pendingWord, built)
                     : buildBlockWords(paragraphs.back(), pendingWord, built);
    if (result != 0) return result;
    if (built.empty()) return result::kNotFound;
    out = built.back();
    return 0;
}

}  // namespace qzsdk
