// A word of the word iterators.
#include "words/Word.h"

namespace qzsdk {

Word::Word(std::shared_ptr<SharedUnicodeBuf> text) : text_(std::move(text)) {}

int Word::getText(std::shared_ptr<qzds::SharedUnicodeBuf>& out) const {
    out = text_;
    return 0;
}

int Word::getStartPosition(Position& out) const {
    out = start_;
    return 0;
}

int Word::getEndPosition(Position& out) const {
    out = end_;
    return 0;
}

}  // namespace qzsdk
