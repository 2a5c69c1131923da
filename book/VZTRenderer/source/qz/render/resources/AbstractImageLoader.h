// The image loader interface, as the render tree includes it.
#pragma once

#include "qz/render/resources/ImageLoader.h"
