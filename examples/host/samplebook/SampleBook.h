// The container book that the build writes for the example host.
#pragma once

#include "ContainerPacker.h"

namespace example {

// A book of two chapters of several pages each: metadata with its reading order, sections,
// story lines with headings, paragraphs, an emphasis and a note, their styles, an anchor, its
// SDL names and a container entity map, with document symbols of its own and one format
// capability.
storagetest::ContainerSpec sampleBook();

}  // namespace example
