// PNG decoder over libpng.
#pragma once

#include "qz/images/ImageDecoder.h"

namespace qz {

// Reads the header once when constructed and the whole stream again for each decode, keeping no
// pixels.
class __PngDecoder : public __ImageDecoder {
public:
    __PngDecoder(std::shared_ptr<qzio::__ISimpleIStream> stream, qzsdk::eImageFileFormat format);
    bool decode(DecodedImage& out, int mode, int rowAlignment, float scale) override;
};

}  // namespace qz
