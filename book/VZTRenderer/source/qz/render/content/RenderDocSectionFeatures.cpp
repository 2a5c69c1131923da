// The content features a section's book declares enabled, read once per feature.
#include <string>

#include "qz/render/content/BookMetadata.h"
#include "qz/render/content/RenderDocSection.h"
#include "qzsdk/IDigitalBook.h"

namespace qz {

bool RenderDocSection::isDocumentFeatureEnabled(std::string_view key) const {
    if (!book_ || key.empty()) return false;
    std::lock_guard<std::mutex> lock(featureLock_);
    if (const auto known = features_.find(key); known != features_.end()) return known->second;
    const std::string name(key);
    const bool enabled = bookFeatureEnabled(*book_, name.c_str());
    features_.emplace(name, enabled);
    return enabled;
}

}  // namespace qz
