// The renderer's road for a document host: the session, the book as a document and its
// document renderers, created and torn down in the order a device process follows, and the
// book's pages written as pictures.
#pragma once

namespace example {

// Initialises the renderer session, adds the font folder, opens the book through the book
// factory as a document, sets its pagination cache folder, creates a document renderer, writes
// every page as a PNG at 600x800 and at the device's 1072x1448 (300 dpi) into
// pagesDir/600x800/ and pagesDir/1072x1448/, and tears it all down again. 0 when every step
// succeeded and pages were written at both sizes.
int renderBook(char const* path, char const* fontDir, char const* cacheDir, char const* pagesDir);

}  // namespace example
