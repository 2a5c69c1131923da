// What the units of a text line share: the document renderer a line is drawn for.
#pragma once

namespace qz {

class Container;
class DocumentRender;

// The document renderer of the page the container is on, else the one its parents reach.
const DocumentRender* textLineRenderer(const Container& container);

}  // namespace qz
