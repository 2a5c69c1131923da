// Requests to the catalog's loopback endpoint, as the scanner's library sends them.
#pragma once

#include <optional>
#include <string>

namespace scanclient {

// Posts body to path ("/query") of the catalog with the session token; the reply body when the
// catalog answered with a 2xx status, nothing when it refused or could not be reached.
std::optional<std::string> postToCatalog(const std::string& path, const std::string& body);

// The path of a catalog URI ("http://127.0.0.1:9101/query" gives "/query"); nothing for any
// other host or port, since requests never leave the device's catalog.
std::optional<std::string> catalogPathOf(const char* uri);

}  // namespace scanclient
