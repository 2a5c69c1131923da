// Applications' storage folders on the user storage partition: where they are, creating them,
// and purging them through a quarantine folder; file URIs and paths.
#pragma once

#include <string>

namespace quorin::qwa {

class WafAppStorageUtil {
  public:
    WafAppStorageUtil() = delete;

    static std::string getStorageLocation(const std::string& appId, const std::string& folder);
    static std::string getQuarantineLocation(const std::string& folder);
    static bool initializeStorage(const std::string& appId, const std::string& folder);
    static bool createDirectory(std::string& path);
    static std::string generateQuarantineLocation(const std::string& appId,
                                                  const std::string& folder);
    static bool purgeStorage(const std::string& appId, const std::string& folder);
    static bool recursiveDelete(std::string& uri);
    static std::string uriToPath(std::string& uri);
    static std::string pathToURI(std::string& path);
};

}  // namespace quorin::qwa
