// A translation catalogue (.mo) written for tests, installed for the process's locale.
#pragma once

#include <map>
#include <string>

namespace drawtest {

// Writes the pairs as <dir>/C.utf8/LC_MESSAGES/<domain>.mo, switches the process to the
// C.utf8 locale and binds the domain there; returns dir.
std::string installCatalog(const std::string& dir, const std::string& domain,
                           const std::map<std::string, std::string>& pairs);

}  // namespace drawtest
