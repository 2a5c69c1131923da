// JPEG XR decoder: a thin layer over jxrlib that reads the book stream through callbacks.
#pragma once

#include "qz/images/ImageDecoder.h"

namespace qz {

class __JxrDecoder : public __ImageDecoder {
  public:
    __JxrDecoder(std::shared_ptr<qzio::__ISimpleIStream> stream, qzsdk::eImageFileFormat format);
    bool decode(DecodedImage& out, int mode, int rowAlignment, float scale) override;
};

}  // namespace qz
