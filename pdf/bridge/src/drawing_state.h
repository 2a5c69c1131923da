// The process-wide state that the native document interface and the page drawing share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foxitwrapper.h"

namespace pdfbridge::drawing {

extern int currentContrast;
extern int panAndZoomEnabled;
extern unsigned char* zoomBuffer;  // composed zoomed views; belongs to the bridge
extern size_t zoomBufferSize;
extern CacheElement* zoomImage;  // a page rendered whole at a zoom
extern bool lowMemory;
extern uint8_t greyToggle;

// The document reference a host's number stands for, kept whole (64 bits); 0 for a number that
// names no address.
long referenceOf(double doc);
void releaseZoomBuffer();
void freeElement(CacheElement* element);

}  // namespace pdfbridge::drawing

namespace pdfbridge {

// The halves-quantised zoom factor f of the quick zooms: a zoom of f / 2, never below 1.5.
int quickZoomFactor(float zoom);

}  // namespace pdfbridge
