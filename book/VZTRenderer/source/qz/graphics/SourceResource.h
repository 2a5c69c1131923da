// The base of objects that an image keeps alive as its source (a PDF page keeps its document
// open while any image drawn from it lives).
#pragma once

namespace qz {

class CSourceResource {
  public:
    virtual ~CSourceResource() = default;
};

}  // namespace qz
