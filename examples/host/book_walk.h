// The book walked as a reader moves through it: structures in reading order with where their
// first words stand, and the book's anchors.
#pragma once

namespace qzsdk {
class IDigitalBook;
}

namespace example {

// For each section of the default reading order, prints its structures as the content
// iterator hands them out, each with the position, position id and location of its first
// word; then resolves the anchor named "opening". Returns 0, or 1 when a step failed.
int walkBook(qzsdk::IDigitalBook& book);

}  // namespace example
