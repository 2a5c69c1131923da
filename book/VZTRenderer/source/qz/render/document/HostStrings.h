// The host's localised texts that the renderer's viewers show in place of their built-in
// ones: 0 the note viewer's link to the notes, 1 its page counter format ("%d of %d", the
// page and the page count), 2 its title.
#pragma once

#include <string>

namespace qz {

class StringProvider {
  public:
    virtual ~StringProvider() = default;
    // The text of the kind; empty when the host has none (the built-in text stands).
    virtual std::string getString(int kind) const = 0;
};

}  // namespace qz
