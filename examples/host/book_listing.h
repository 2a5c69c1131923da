// The book listing of the sample host: prints what a book file holds.
#pragma once

namespace example {

// Opens the book at `path` through the book factory and prints what it holds: the kind of
// storage and its capabilities, the containers' headers and descriptions, the book's own
// symbols and every fragment by type and id, then the book's metadata, reading orders,
// sections and story lines. Returns 0, or the code of the failing step.
int listBook(char const* path);

}  // namespace example
