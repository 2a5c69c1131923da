// BPG decoder: our reading of the BPG container, the HEVC planes decoded by libde265, and the
// colour conversion into grey or RGBA.
#pragma once

#include "qz/images/BpgContainer.h"
#include "qz/images/ImageDecoder.h"

namespace qz {

class __BpgDecoder : public __ImageDecoder {
  public:
    // Reads and checks the container header; the HEVC data is decoded by decode.
    __BpgDecoder(std::shared_ptr<qzio::__ISimpleIStream> stream, qzsdk::eImageFileFormat format);
    // Colour images come as RGBA (with the alpha plane, or opaque) in mode 2 and as grey (the
    // luma) in mode 0. Chroma planes of subsampled images are repeated, not interpolated.
    bool decode(DecodedImage& out, int mode, int rowAlignment, float scale) override;
};

}  // namespace qz
