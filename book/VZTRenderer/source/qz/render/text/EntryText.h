// Character entries read as an ICU text: a read-only UText over the entries' code points, so
// that ICU break iterators run on a paragraph without a UTF-16 copy of it. Native indices are
// entry indices.
#pragma once

#include <unicode/utext.h>

#include <cstdint>

namespace qz {

struct UnicodeEntry;

// A new UText over count entries; null with a failure status. Close it with utext_close. The
// entries must outlive it and every clone of it (break iterators keep a clone).
UText* openEntryText(const UnicodeEntry* entries, int32_t count);

}  // namespace qz
