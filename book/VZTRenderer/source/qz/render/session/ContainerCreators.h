// The container creators the session registers with the container factory: one per content
// type of the book format that the renderer lays out.
#pragma once

namespace qz {

// Registers every creator; the factory keeps the first creator of a type, so calling it again
// changes nothing.
void registerContainerCreators();

}  // namespace qz
