// Pieces the units of the extractor utilities share.
#pragma once

#include <stddef.h>

#include <string>

#include "extractutil.h"

namespace extractutil {

inline constexpr const char* kThumbnailFolder = "/mnt/us/system/thumbnails/";

// A fixed device path as this process opens it (below the test root in test builds).
std::string devicePath(const std::string& path);

// The item's cdeKey and cdeType from the catalog (empty when absent); false when the query
// failed, with noEntries set when the catalog answered without entries.
bool queryStoreIds(const char* uuid, std::string* cdeKey, std::string* cdeType, bool* noEntries);

// Makes a new thumbnail file "thumbnail_XXXXXX.jpg" (mode 0644) of the thumbnail folder, writes
// the data when given, and returns its path, or an empty text.
std::string create_thumbnail_file(const unsigned char* data, size_t length);

// Scales the image to fit the thumbnail size (small images are enlarged) and saves it as JPEG
// to path: 0, or -1. image is an Imlib2 image (an Imlib_Image); it stays, and Imlib2's current
// image is left to the caller.
int scale_image_to_thumbnail_file(void* image, const std::string& path);

}  // namespace extractutil
