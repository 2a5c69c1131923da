// The image manager as the document holds it.
#pragma once

#include "qz/render/resources/ImageManager.h"

namespace qz {

class BookImageManager : public ImageManager {
  public:
    using ImageManager::ImageManager;
};

}  // namespace qz
