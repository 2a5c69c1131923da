// One end of a hit-test result snapped to words: the word that encloses a position, found
// with the book's word iterator, and the steps to the word after or before it.
#pragma once

#include <memory>

#include "qzsdk/Position.h"

namespace qzsdk {
class IWord;
class IWordIterator;
}  // namespace qzsdk

namespace qz {

class Container;
struct Rectangle;

class WordSpan {
  public:
    // Encloses the word at the position (the word after it when the position lies between
    // words). Throws QZException with the tag "WordSpan" when the iterator finds no word.
    WordSpan(const qzsdk::Position& position, float threshold,
             std::shared_ptr<qzsdk::IWordIterator> iterator);

    const qzsdk::Position& getStart() const { return start_; }
    // The last position of the word.
    const qzsdk::Position& getEnd() const { return end_; }
    float getThreshold() const { return threshold_; }

    // Moves to the following (preceding) word; false, the span unchanged, when there is none.
    // A failing iterator throws with the operation's name as the tag.
    bool moveToNextWord();
    bool moveToPrevWord();

  private:
    bool enclose(const qzsdk::Position& position);
    // Takes the word a step gave: false at the end of the words, a throw with the tag when the
    // iterator failed.
    bool takeStep(int rc, const std::shared_ptr<qzsdk::IWord>& word, const char* tag);

    qzsdk::Position start_;
    qzsdk::Position end_;
    float threshold_;
    std::shared_ptr<qzsdk::IWordIterator> iterator_;
};

// The box on the page of the characters [start, end] of one element: the rectangles of the text
// line at or below the container that shows start, the first widened by the second when the
// range breaks in two. False when no line shows start.
bool findWordRectOnPage(const Container& container, const qzsdk::Position& start,
                        const qzsdk::Position& end, Rectangle& out);

}  // namespace qz
