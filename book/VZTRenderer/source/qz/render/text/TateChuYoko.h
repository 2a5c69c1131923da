// Horizontal text set inside a vertical line (text_combine all): the predicates all of
// the renderer uses to recognise it, and the inner text line at a book position.
#pragma once

#include <memory>

#include "qzsdk/Position.h"

namespace qzsdk {
class __PropertyList;
}

namespace qz {

class Container;
class RenderPropertyList;

// text_combine (default none) is all.
bool isTextCombineAll(const qzsdk::__PropertyList& properties);
bool isTextCombineAll(const RenderPropertyList& properties);
// A text content or text line whose style combines its text.
bool isTcyContainer(const Container* container);
// The inner text line of the combined container of the line at the position, or null.
// Errors of the book's position service are raised as the renderer's exception.
Container* getTcyTextLineAtPosition(Container* line, const qzsdk::Position& position);

}  // namespace qz
