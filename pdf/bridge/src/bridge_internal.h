// What the bridge's units share: the document records behind references, the open check, the
// syslog error lines under the log mask and the host's timer.
#pragma once

#include <glib.h>

#include "pdfbridge.h"

extern GTimer* timer;          // defined by the hosting application; may be null
extern int32_t g_memoryLimit;  // KiB, defined by the hosting application

namespace pdfbridge {

constexpr int kDocumentRing = 16;
constexpr int32_t kSyslogErrorBit = 0x2000000;

// The record a reference names, or null when it is not the address of one of the records.
FOXITDOCUMENT* recordOf(long ref);
// The record when it is open; otherwise logs "Attempt to open a closed file" and gives null.
FOXITDOCUMENT* openRecord(long ref);
// The same test without the message.
FOXITDOCUMENT* openRecordQuiet(long ref);
// "E pdf:" function ":" text "\n: " to syslog at priority 3 when the mask bit is set.
void syslogError(const char* function, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// Seconds on the host's timer, 0 without one.
double elapsedSeconds();

}  // namespace pdfbridge

namespace pdfbridge {

// The pause record of page rendering: its callback answers the stop byte and clears it.
FPDFEMB_PAUSE_HANDLER* pageRenderPause();

// A stop byte's request, cleared as it is read (the pause callbacks' answer).
inline int takeStopRequest(volatile uint8_t& stop) {
    const uint8_t requested = stop;
    stop = 0;
    return requested;
}

}  // namespace pdfbridge

namespace pdfbridge {

// The clean-up of fetched characters: blank boxes, CR LF pairs and the shared origin y of each
// line; then the removal of line markers (code 2).
void cleanLines(PAGE_GLYPH_ELEMENT* elements, int count);
void removeMarkers(PAGE_GLYPH_ELEMENT* elements, int count);

// A copy of the text that link or action data of `size` bytes points to at its start; null
// when the data is too short to hold the pointer or the pointer is null.
char* copyPointedText(const unsigned char* data, unsigned int size);

// The budget as it stands (for tests).
int32_t memoryLimit();
int64_t allocatedBytes();

}  // namespace pdfbridge
