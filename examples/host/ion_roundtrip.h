// The Ion round trip of the sample host: values through binary Ion and back as text.
#pragma once

namespace example {

// Writes a few values as binary Ion, reads them back and prints them as pretty Ion text,
// with the size of each form. Returns 0 on success, the failing Ion result code otherwise.
int runIonRoundTrip();

}  // namespace example
