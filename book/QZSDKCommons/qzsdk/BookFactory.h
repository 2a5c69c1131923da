// The process-wide start and end of the book library's shared state, counted so that
// every initialize is matched by one terminate.
#pragma once

namespace qzsdk {

class BookFactory {
  public:
    // True while initialize calls outnumber terminate calls.
    static bool isInitialized();
    // The first call sets up the Ion page pool, the format and position symbol tables,
    // the condition registries, the property defaults and the logger; later ones count.
    static void initialize();
    // The last matching call releases what initialize set up; the count stays at 0 or
    // above.
    static void terminate();
};

}  // namespace qzsdk
