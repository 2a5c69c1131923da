// The storage operations over a given user storage root ("/mnt/us/" on the device).
#pragma once

#include <string>

namespace quorin::qwa::storage {

inline constexpr const char* kUserStoreRoot = "/mnt/us/";

// An application id names one folder: not empty, no '/', not "." or "..".
bool isValidAppId(const std::string& appId);
std::string storageLocation(const std::string& root, const std::string& appId,
                            const std::string& folder);
std::string quarantineLocation(const std::string& root, const std::string& folder);
bool initializeStorage(const std::string& root, const std::string& appId,
                       const std::string& folder);
std::string generateQuarantineLocation(const std::string& root, const std::string& appId,
                                       const std::string& folder);
bool purgeStorage(const std::string& root, const std::string& appId, const std::string& folder);

}  // namespace quorin::qwa::storage
