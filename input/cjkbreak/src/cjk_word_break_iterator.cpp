// The general CJK word break iterator: break positions from separators and from segmentText,
// navigation by bisection, and ICU's text interfaces.
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>

#include "cjk_log.h"
#include "cjk_word_break.h"

namespace Vexo33 {

namespace {

// Keeps the breaks of a text as a sorted list of native indices without duplicates, and navigates
// by moving current_, which is an index into that list and not a text offset. Setting a text opens
// it as a UText and calls reset, which rebuilds the list: breaks around white space and
// punctuation are found here, and the derived class adds its word starts through segmentText.
// After a reset the list holds at least one position. refreshInputText is the exception, as it
// swaps the text and keeps the list.
bool isSeparator(UChar32 c) {
    return u_isUWhiteSpace(c) || u_ispunct(c);
}

}  // namespace

CJKWordBreakIterator::CJKWordBreakIterator() = default;

CJKWordBreakIterator::CJKWordBreakIterator(UErrorCode& status) {
    // Opens an empty text, so text_ is set before the caller supplies one; the break list stays
    // empty and current() answers 0.
    text_ = utext_openUChars(nullptr, nullptr, 0, &status);
    if (!text_ && U_SUCCESS(status)) status = U_MEMORY_ALLOCATION_ERROR;
}

// While the base is being built the word cutting of the derived iterator is not there yet, so a
// copy takes the other's break positions instead of computing them again.
CJKWordBreakIterator::CJKWordBreakIterator(const CJKWordBreakIterator& other)
    : icu::BreakIterator(other), breakPositions_(other.breakPositions_), current_(other.current_) {
    UErrorCode status = U_ZERO_ERROR;
    // A shallow, read-only clone: the characters are shared, so the caller's text must outlive
    // this copy as well.
    text_ = utext_clone(nullptr, other.text_, false, true, &status);
    // The copy's own stringIter_ and ucharIter_ are null, so releaseAdopted treats this clone as
    // adopted and deletes it.
    if (other.charIter_) charIter_ = other.charIter_->clone();
}

CJKWordBreakIterator& CJKWordBreakIterator::operator=(const CJKWordBreakIterator& other) {
    if (this == &other) return *this;
    UErrorCode status = U_ZERO_ERROR;
    text_ = utext_clone(text_, other.text_, false, true, &status);
    // Unlike in the copy constructor, the derived object is complete here, so reset can call its
    // segmentText. The cursor returns to the first break.
    if (text_) reset(status);
    releaseAdopted();
    if (other.charIter_) charIter_ = other.charIter_->clone();
    return *this;
}

CJKWordBreakIterator::~CJKWordBreakIterator() {
    // Must come first, because it compares charIter_ with the two iterators deleted next.
    releaseAdopted();
    delete stringIter_;
    delete ucharIter_;
    utext_close(text_);
}

void CJKWordBreakIterator::releaseAdopted() {
    // charIter_ either owns an adopted or cloned iterator or merely points at stringIter_ or
    // ucharIter_. Those two are kept for reuse and deleted by the destructor, so deleting them
    // here would free them twice.
    if (charIter_ && charIter_ != stringIter_ && charIter_ != ucharIter_) delete charIter_;
    charIter_ = nullptr;
}

bool CJKWordBreakIterator::operator==(const icu::BreakIterator& other) const {
    // Equal dynamic types make the static_cast below valid.
    if (typeid(*this) != typeid(other)) return false;
    const auto& that = static_cast<const CJKWordBreakIterator&>(other);
    if (breakPositions_ != that.breakPositions_ || current_ != that.current_) return false;
    if (!text_ || !that.text_) return text_ == that.text_;
    return utext_equals(text_, that.text_);
}

icu::CharacterIterator& CJKWordBreakIterator::getText() const {
    if (!charIter_) {
        if (!ucharIter_) ucharIter_ = new icu::UCharCharacterIterator(nullptr, 0);
        charIter_ = ucharIter_;
    }
    return *charIter_;
}

UText* CJKWordBreakIterator::getUText(UText* fillIn, UErrorCode& status) const {
    return utext_clone(fillIn, text_, false, true, &status);
}

void CJKWordBreakIterator::setText(const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    text_ = utext_openConstUnicodeString(text_, &text, &status);
    if (!text_ && U_SUCCESS(status)) status = U_MEMORY_ALLOCATION_ERROR;
    if (U_FAILURE(status)) {
        cjk_error("CJKWordBreakIterator:setTextFailed:error=%s:utext_openConstUnicodeString failed",
                  u_errorName(status));
        return;
    }
    reset(status);
    if (U_FAILURE(status))
        cjk_error("CJKWordBreakIterator:setTextFailed:error=%s:reset failed", u_errorName(status));
    // The iterator keeps its own copy of the string, while text_ refers to the caller's, which
    // must stay alive and unchanged.
    if (!stringIter_)
        stringIter_ = new icu::StringCharacterIterator(text);
    else
        stringIter_->setText(text);
    releaseAdopted();
    charIter_ = stringIter_;
}

void CJKWordBreakIterator::setText(UText* text, UErrorCode& status) {
    if (U_FAILURE(status)) return;
    text_ = utext_clone(text_, text, false, true, &status);
    if (U_FAILURE(status)) return;
    if (!text_) {
        status = U_MEMORY_ALLOCATION_ERROR;
        return;
    }
    reset(status);
    if (U_FAILURE(status)) return;
    // There is no CharacterIterator behind a UText given by the caller, so getText() returns an
    // empty one.
    if (!ucharIter_) ucharIter_ = new icu::UCharCharacterIterator(nullptr, 0);
    releaseAdopted();
    charIter_ = ucharIter_;
}

void CJKWordBreakIterator::adoptText(icu::CharacterIterator* it) {
    releaseAdopted();
    charIter_ = it;
    UErrorCode status = U_ZERO_ERROR;
    // A null iterator, or one that does not start at index 0, is treated as empty text; getText()
    // still returns a non-null one that was adopted.
    if (!it || it->startIndex() != 0)
        text_ = utext_openUChars(text_, nullptr, 0, &status);
    else
        text_ = utext_openCharacterIterator(text_, it, &status);
    if (U_FAILURE(status) || !text_) {
        cjk_error("CJKWordBreakIterator:adoptTextFailed:error=%s:utext_open failed",
                  u_errorName(status));
        return;
    }
    reset(status);
    if (U_FAILURE(status))
        cjk_error("CJKWordBreakIterator:adoptTextFailed:error=%s:reset failed",
                  u_errorName(status));
}

int32_t CJKWordBreakIterator::first() {
    current_ = 0;
    return current();
}

int32_t CJKWordBreakIterator::last() {
    current_ = breakPositions_.empty() ? 0 : static_cast<int32_t>(breakPositions_.size()) - 1;
    return current();
}

int32_t CJKWordBreakIterator::previous() {
    if (current_ <= 0) return UBRK_DONE;
    --current_;
    return current();
}

int32_t CJKWordBreakIterator::next() {
    // At the last break the cursor stays where it is, unlike next(n), which moves it to the end of
    // the list it would overrun.
    if (current_ + 1 >= static_cast<int32_t>(breakPositions_.size())) return UBRK_DONE;
    ++current_;
    return current();
}

int32_t CJKWordBreakIterator::current() const {
    return breakPositions_.empty() ? 0 : breakPositions_[static_cast<size_t>(current_)];
}

int32_t CJKWordBreakIterator::following(int32_t offset) {
    // Finds the first break strictly after offset. With breaks 0, 2 and 5, following(2) returns 5,
    // while following(5) returns UBRK_DONE and leaves the cursor on 5.
    auto it = std::upper_bound(breakPositions_.begin(), breakPositions_.end(), offset);
    if (it == breakPositions_.end()) {
        last();
        return UBRK_DONE;
    }
    current_ = static_cast<int32_t>(it - breakPositions_.begin());
    return *it;
}

int32_t CJKWordBreakIterator::preceding(int32_t offset) {
    // Finds the first break at or after offset and steps back one. With breaks 0, 2 and 5,
    // preceding(5) returns 2, preceding(9) returns 5, and preceding(0) returns UBRK_DONE with the
    // cursor on 0.
    auto it = std::lower_bound(breakPositions_.begin(), breakPositions_.end(), offset);
    if (it == breakPositions_.begin()) {
        first();
        return UBRK_DONE;
    }
    --it;
    current_ = static_cast<int32_t>(it - breakPositions_.begin());
    return *it;
}

UBool CJKWordBreakIterator::isBoundary(int32_t offset) {
    // Starting one lower lets following find offset itself. The cursor moves even when the answer
    // is false: with breaks 0, 2 and 5, isBoundary(3) leaves it on 5.
    int32_t at = following(offset - 1);
    return at != UBRK_DONE && at == offset;
}

int32_t CJKWordBreakIterator::next(int32_t n) {
    // Added in 64 bits, so a large n cannot overflow. With three breaks and current_ at 1, next(1)
    // reaches index 2, while next(2) aims at 3, stops at index 2 and returns UBRK_DONE.
    int64_t target = static_cast<int64_t>(current_) + n;
    int32_t lastIndex =
        breakPositions_.empty() ? 0 : static_cast<int32_t>(breakPositions_.size()) - 1;
    if (target >= 0 && target <= lastIndex) {
        current_ = static_cast<int32_t>(target);
        return current();
    }
    current_ = target < 0 ? 0 : lastIndex;
    return UBRK_DONE;
}

icu::BreakIterator* CJKWordBreakIterator::createBufferClone(void*, int32_t&, UErrorCode& status) {
    if (U_SUCCESS(status)) status = U_UNSUPPORTED_ERROR;
    return nullptr;
}

icu::BreakIterator& CJKWordBreakIterator::refreshInputText(UText* input, UErrorCode& status) {
    if (U_FAILURE(status)) return *this;
    if (!input) {
        status = U_ILLEGAL_ARGUMENT_ERROR;
        return *this;
    }
    // The new text is expected to hold the same characters in another place, so breaks and cursor
    // are kept and only the read position is carried over.
    int64_t position = text_ ? utext_getNativeIndex(text_) : 0;
    text_ = utext_clone(text_, input, false, true, &status);
    if (U_FAILURE(status) || !text_) return *this;
    utext_setNativeIndex(text_, position);
    // ICU pins an index beyond the end to the text's length, so a mismatch reveals a text too
    // short for the old position.
    if (utext_getNativeIndex(text_) != position) status = U_ILLEGAL_ARGUMENT_ERROR;
    return *this;
}

void CJKWordBreakIterator::reset(UErrorCode& status) {
    breakPositions_.clear();
    current_ = 0;
    populateBreakPositions(status);
    // Covers a missing text, where populateBreakPositions returns early; index 0 is then still
    // valid for current().
    if (breakPositions_.empty()) breakPositions_.push_back(0);
}

void CJKWordBreakIterator::populateBreakPositions(UErrorCode& status) {
    if (!text_) return;
    std::string utf8;
    // One UTF-16 unit needs at most 3 bytes of UTF-8, and a surrogate pair 4 for its two units.
    // The map gets one entry more, for the end offset.
    utf8.reserve(static_cast<size_t>(utext_nativeLength(text_)) * 3);
    ByteToNativeMap map;
    map.reset(static_cast<size_t>(utext_nativeLength(text_)) * 3 + 1);
    bool previousSeparator = false;
    utext_setNativeIndex(text_, 0);
    while (true) {
        // Read before utext_next32 moves on, so it is the start of the character.
        auto native = static_cast<int32_t>(utext_getNativeIndex(text_));
        UChar32 c = utext_next32(text_);
        if (c == U_SENTINEL) break;
        bool separator = isSeparator(c);
        // Breaks before a separator and before whatever follows one, so each separator stands
        // alone: "a, b" gets 1, 2 and 3 here.
        if (separator || previousSeparator) breakPositions_.push_back(native);
        previousSeparator = separator;
        // Only first bytes are mapped. A three-byte character followed by "a" gives 0 to 0 and 3
        // to 1, and the end entry below adds 4 to 2.
        map.set(static_cast<int32_t>(utf8.size()), native);
        char bytes[4];
        int32_t length = 0;
        U8_APPEND_UNSAFE(bytes, length, c);
        utf8.append(bytes, static_cast<size_t>(length));
    }
    auto end = static_cast<int32_t>(utext_getNativeIndex(text_));
    // Needed by the lookup after segmentText, since at() would turn an unmapped end into index 0.
    map.set(static_cast<int32_t>(utf8.size()), end);
    segmentText(utf8, map, status);
    breakPositions_.push_back(map.at(static_cast<int32_t>(utf8.size())));
    removeDuplicateBreakpositions();
}

void CJKWordBreakIterator::removeDuplicateBreakpositions() {
    // segmentText appends after the separator breaks and may repeat them. Sorting puts equal
    // values side by side, which unique relies on, and gives the order that the bisection in
    // following and preceding needs.
    std::sort(breakPositions_.begin(), breakPositions_.end());
    breakPositions_.erase(std::unique(breakPositions_.begin(), breakPositions_.end()),
                          breakPositions_.end());
}

}  // namespace Vexo33
