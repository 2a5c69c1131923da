// Pieces the units of the extractor utilities share.
#pragma once

#include <string>

#include "extractutil.h"

namespace extractutil {

inline constexpr const char* kThumbnailFolder = "/mnt/us/system/thumbnails/";

// A fixed device path as this process opens it (below the test root in test builds).
std::string devicePath(const std::string& path);

// The item's cdeKey and cdeType from the catalog (empty when absent); false when the query
// failed, with noEntries set when the catalog answered without entries.
bool queryStoreIds(const char* uuid, std::string* cdeKey, std::string* cdeType, bool* noEntries);

// Makes an empty thumbnail file (mode 0644) and returns its path, or an empty text.
std::string makeThumbnailFile();

}  // namespace extractutil
