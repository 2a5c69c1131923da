// The document's image manager and the image loaders, as the render tree includes them.
#pragma once

#include "qz/render/resources/ImageLoader.h"
#include "qz/render/resources/ImageManager.h"
