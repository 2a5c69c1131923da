// JPEG XR decoder: jxrlib decodes in a helper process, so corrupt data fails the decode and
// nothing of the codec stays in the reader.
#pragma once

#include "qz/images/ImageDecoder.h"

namespace qz {

class __JxrDecoder : public __ImageDecoder {
  public:
    __JxrDecoder(std::shared_ptr<qzio::__ISimpleIStream> stream, qzsdk::eImageFileFormat format);
    bool decode(DecodedImage& out, int mode, int rowAlignment, float scale) override;
};

}  // namespace qz
