// Assembly of a structure's text and the mapping between its characters and positions.
#include "words/ParagraphText.h"

#include <algorithm>

#include "model/IBookPositionInfo.h"
#include "model/Structure.h"
#include "qzsdk/ResultCodes.h"
#include "words/Utf8Chars.h"

namespace qzsdk {

namespace {

// Embedded structures and child lists nest no deeper than this; a book whose structures
// embed each other in a loop stops here.
constexpr int kMaxDepth = 64;
// However they are nested, one text takes in no more structures than this, so that a loop
// of structures embedding each other several times ends in a bounded time.
constexpr unsigned kMaxStructures = 1u << 14;
// UTF-8 bytes of U+FFFC: three bytes that count as one character, hence the separate byte and
// character counts passed to appendBytes.
constexpr unsigned char kObjectReplacement[] = {0xEF, 0xBF, 0xBC};

// Leaves `out` untouched and returns false unless the offset is scalar and has storage behind it,
// so callers can go on to do arithmetic on it.
bool scalarOffset(Position const& position, std::uint32_t& out) {
    ElementOffset const& offset = position.getElementOffset();
    if (offset.kind() != ElementOffset::Scalar || offset.storage().data() == nullptr) return false;
    out = offset.value();
    return true;
}

}  // namespace

// `positionInfo` may be null. Then positionAt still works and charIndexOf still answers for a
// single run, but the id lookups yield 0.
ParagraphText::ParagraphText(IBookPositionInfo* positionInfo) : positionInfo_(positionInfo) {}

// Starts at depth 0, but the structure count is not reset: repeated calls on one object draw on
// the same kMaxStructures budget. On failure, text appended so far stays in place.
int ParagraphText::appendStructure(std::shared_ptr<IStructure> const& structure, bool placeholders,
                                   bool useWordBoundaries) {
    return appendStructureAt(structure, placeholders, useWordBoundaries, 0);
}

int ParagraphText::appendParagraph(std::shared_ptr<__Paragraph> const& paragraph, bool placeholders,
                                   bool useWordBoundaries) {
    return appendParagraphAt(paragraph, placeholders, useWordBoundaries, 0);
}

int ParagraphText::appendStructureAt(std::shared_ptr<IStructure> const& structure,
                                     bool placeholders, bool useWordBoundaries, int depth) {
    // The order matters: the count grows only for a non-null structure within the depth limit.
    if (!structure || depth > kMaxDepth || ++structuresTaken_ > kMaxStructures)
        return result::kFailed;
    ParagraphList paragraphs = structure->getParagraphs();
    if (paragraphs.empty())
        return appendChildren(structure, placeholders, useWordBoundaries, depth);
    for (auto const& paragraph : paragraphs) {
        int result = appendParagraphAt(paragraph, placeholders, useWordBoundaries, depth);
        if (result != 0) return result;
    }
    return 0;
}

// Used for structures without paragraphs of their own. A break is set between children, not after
// the last one, so the caller decides what follows.
int ParagraphText::appendChildren(std::shared_ptr<IStructure> const& structure, bool placeholders,
                                  bool useWordBoundaries, int depth) {
    auto const children = structure->getChildList();
    bool first = true;
    for (auto const& child : children) {
        if (!first) closeBlock(true);
        first = false;
        int result = appendStructureAt(child, placeholders, useWordBoundaries, depth + 1);
        if (result != 0) return result;
    }
    return 0;
}

// Must be called before the run's characters are appended, because the run starts at the current
// length. This also keeps runs_ sorted by charStart, which the binary searches rely on.
void ParagraphText::addRun(Position const& position) {
    Run run;
    run.charStart = charLength_;
    run.position = position;
    runs_.push_back(std::move(run));
}

void ParagraphText::appendBytes(unsigned char const* data, unsigned length, unsigned chars) {
    if (length == 0) return;
    text_.appendText(data, length);
    byteLength_ += length;
    charLength_ += chars;
}

// Moves to the newest block those entries that end within the piece [from, to) of the paragraph.
// `cursor` persists across the pieces of one paragraph, so an entry ending beyond `to` waits for a
// later piece.
int ParagraphText::attachBoundaries(std::vector<WordBoundary> const& list, std::size_t& cursor,
                                    unsigned from, unsigned to) {
    if (from == to) return result::kFailed;
    std::vector<WordBoundary> taken;
    while (cursor < list.size()) {
        auto const& [start, length] = list[cursor];
        long long end = static_cast<long long>(std::max(start, 0)) + length;
        if (end > to) break;
        // Starts become relative to the piece: with from 3, entry (4, 2) becomes (1, 2). A word
        // begun before the piece gets a negative start: with from 6, entry (3, 6) becomes (-3, 6).
        taken.emplace_back(start > 0 ? start - static_cast<int>(from) : start, length);
        ++cursor;
    }
    if (taken.empty()) return result::kFailed;
    // The piece's text must be closed into a block first, since the entries are attached to the
    // last block.
    closeBlock(false);
    if (blocks_.empty()) return result::kFailed;
    blocks_.back().wordBoundaries = std::move(taken);
    return 0;
}

// Copies the paragraph in pieces, replacing each object character that has a usable event with the
// embedded structure's text. For "ab", object, "cd" with "xy" embedded, the text is "abxycd" and
// the runs start at 0, 2 and 4; the last one maps to paragraph offset base + 3.
int ParagraphText::appendParagraphAt(std::shared_ptr<__Paragraph> const& paragraph,
                                     bool placeholders, bool useWordBoundaries, int depth) {
    if (!paragraph) return result::kFailed;
    Utf8Chars chars(paragraph->getText());
    unsigned const length = chars.size();
    unsigned const base = paragraph->getStart();
    ElementID const id = paragraph->getElementId();
    std::vector<WordBoundary> list;
    bool useList = useWordBoundaries && paragraph->getWordBoundaryList(list) == 0 && !list.empty();
    std::size_t cursor = 0;
    unsigned done = 0;

    auto copyUpTo = [&](unsigned to) {
        addRun(Position(id, ElementOffset::scalar(base + done)));
        // Ends whatever is still open, so that this piece's boundaries do not land on a block
        // holding earlier text.
        if (useList && charLength_ > 0) closeBlock(false);
        if (done == 0 && to == length && charLength_ == 0 && chars.isOriginal()) {
            // The whole paragraph, first: share its bytes.
            static_cast<qzds::SharedUnicodeBuf&>(text_) = paragraph->getText();
            byteLength_ = chars.byteLength();
            charLength_ = length;
        } else {
            appendBytes(chars.data() + chars.byteOf(done), chars.byteOf(to) - chars.byteOf(done),
                        to - done);
        }
        // The result is ignored on purpose of the flow: a piece that takes no entries simply stays
        // open until the next closeBlock.
        if (useList) attachBoundaries(list, cursor, done, to);
        done = to;
    };

    for (auto const& event : paragraph->getEvents()) {
        std::shared_ptr<IStructure> const& embedded = event.getTarget();
        if (!embedded) continue;
        ElementOffset const& offset = event.getOffset();
        if (offset.kind() != ElementOffset::Scalar || offset.storage().data() == nullptr) continue;
        // The book's offset is only trusted where the paragraph really holds an object
        // replacement character, at or after what was consumed.
        std::uint32_t at = offset.value();
        // Events must come in ascending order to take effect; a second event at the same offset is
        // skipped because `done` is already past it. An object character without a usable event is
        // copied as ordinary text.
        if (at < done || at >= length || !chars.isObjectReplacement(at)) continue;
        if (done < at) copyUpTo(at);
        done = at + 1;
        unsigned before = charLength_;
        int result = appendStructureAt(embedded, placeholders, useWordBoundaries, depth + 1);
        if (result != 0) return result;
        // An unchanged length means the embedded structure gave no text. The placeholder then
        // keeps one character that maps to offset 0 of the embedded element.
        if (placeholders && charLength_ == before) {
            addRun(Position(embedded->getElementID(), ElementOffset::scalar(0)));
            runs_.back().charStart = before;
            appendBytes(kObjectReplacement, sizeof kObjectReplacement, 1);
            if (useList) closeBlock(false);
        }
    }
    if (done < length) copyUpTo(length);
    return 0;
}

// Adds no empty block: without new characters only the break flag can change. The break then falls
// on the last existing block, and is dropped when there is none.
void ParagraphText::closeBlock(bool withBreak) {
    std::uint32_t lastEnd = blocks_.empty() ? 0 : blocks_.back().charEnd;
    if (charLength_ != lastEnd) {
        Block block;
        block.charEnd = charLength_;
        block.byteEnd = byteLength_;
        blocks_.push_back(std::move(block));
    }
    if (withBreak && !blocks_.empty()) blocks_.back().endsWithBreak = true;
}

// A cached id holds only while the text length is the one it was looked up at, so appending text
// forces a new lookup. An id of 0 counts as not cached.
int ParagraphText::cachedId(Position const& position, std::uint32_t& cacheLength,
                            std::uint32_t& cache) {
    if (cacheLength == charLength_ && cache != 0) return 0;
    unsigned pid = 0;
    if (!positionInfo_ || positionInfo_->getPIDForPosition(position, pid) != 0)
        return result::kFailed;
    cache = pid;
    cacheLength = charLength_;
    return 0;
}

std::uint32_t ParagraphText::firstPositionId() {
    if (runs_.empty() || charLength_ == 0) return 0;
    if (cachedId(runs_.front().position, cachedFirstLength_, firstPositionId_) != 0) return 0;
    return firstPositionId_;
}

std::uint32_t ParagraphText::lastPositionId() {
    if (runs_.empty() || charLength_ == 0) return 0;
    Run const& last = runs_.back();
    std::uint32_t offset = 0;
    if (!scalarOffset(last.position, offset)) return 0;
    // The last character's offset follows from its run: a run at offset 10 starting at character 4
    // of a 7-character text ends at 10 + 3 - 1 = 12.
    Position position(last.position.getElementID(),
                      ElementOffset::scalar(offset + (charLength_ - last.charStart) - 1));
    if (cachedId(position, cachedLastLength_, lastPositionId_) != 0) return 0;
    return lastPositionId_;
}

// Looks the id up on first use and stores it in the run. A failed lookup returns 0 and is tried
// again next time.
std::uint32_t ParagraphText::runPositionId(std::size_t index) {
    Run& run = runs_[index];
    if (run.positionId == 0 && positionInfo_) {
        unsigned pid = 0;
        if (positionInfo_->getPIDForPosition(run.position, pid) == 0) run.positionId = pid;
    }
    return run.positionId;
}

int ParagraphText::charIndexOf(Position const& position, unsigned& index, bool& exact) {
    if (charLength_ == 0 || runs_.empty()) return result::kFailed;
    std::uint32_t offset = 0;
    // With one run in the same element the index is plain subtraction and needs no position ids:
    // for a run at offset 5 with 10 characters, offset 8 gives index 3 and offset 15 is not found.
    if (runs_.size() == 1 && position.getElementID() == runs_.front().position.getElementID()) {
        std::uint32_t runOffset = 0;
        if (!scalarOffset(position, offset) || !scalarOffset(runs_.front().position, runOffset) ||
            offset < runOffset || offset - runOffset >= charLength_) {
            return result::kNotFound;
        }
        index = offset - runOffset;
        exact = true;
        return 0;
    }
    if (!positionInfo_) return result::kFailed;
    unsigned id = 0;
    if (int result = positionInfo_->getPIDForPosition(position, id); result != 0) return result;
    if (id < firstPositionId() || id > lastPositionId()) return result::kNotFound;
    // Finds the last run whose id is not above `id`; this needs run ids to ascend in text order.
    std::size_t low = 0;
    std::size_t high = runs_.size();
    while (low < high) {
        std::size_t middle = low + (high - low) / 2;
        if (runPositionId(middle) > id) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    if (low == 0) return result::kFailed;
    Run const& run = runs_[low - 1];
    std::uint32_t runEnd = low < runs_.size() ? runs_[low].charStart : charLength_;
    std::uint32_t span = runEnd > run.charStart ? runEnd - run.charStart - 1 : 0;
    std::uint32_t delta = id - run.positionId;
    // A position past the run's characters is moved to its last one and reported as not exact.
    // With runs at characters 0 and 4 and ids 100 and 110, id 102 gives index 2 exactly, while id
    // 106 gives index 3, not exact.
    exact = delta <= span;
    index = run.charStart + std::min(delta, span);
    if (index >= charLength_) index = charLength_ - 1;
    return 0;
}

int ParagraphText::positionAt(unsigned index, Position& out) const {
    if (index >= charLength_ || runs_.empty()) return result::kNotFound;
    // The run holding `index` is the one just before the first run that starts after it. The
    // distance into that run is added to the run's own offset.
    auto after =
        std::upper_bound(runs_.begin(), runs_.end(), index,
                         [](unsigned value, Run const& run) { return value < run.charStart; });
    if (after == runs_.begin()) return result::kFailed;
    Run const& run = *(after - 1);
    std::uint32_t offset = 0;
    if (!scalarOffset(run.position, offset)) return result::kFailed;
    out = Position(run.position.getElementID(),
                   ElementOffset::scalar(offset + (index - run.charStart)));
    return 0;
}

}  // namespace qzsdk
