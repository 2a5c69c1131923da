// The renderer's road for a document host: the session, the book as a document and its
// document renderer, created and torn down in the order a device process follows.
#pragma once

namespace example {

// Initialises the renderer session, adds the font folder, opens the book through the book
// factory as a document, sets its pagination cache folder, creates a document renderer and
// tears it all down again. 0 when every step succeeded.
int renderBook(char const* path, char const* fontDir, char const* cacheDir);

}  // namespace example
