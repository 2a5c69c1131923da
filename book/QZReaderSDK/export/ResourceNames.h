// Names under which exported resource files are stored in a database store's resource
// folder. Names come from a book's resource locations, which are outside input: a stored
// name is always one plain file name.
#pragma once

#include <string>

namespace qzsdk {

// A single file name: not empty, no '/', no leading '.', no zero byte.
bool isSafeResourceName(std::string const& name);

// The location's path elements joined by '-' ("a/b/c.png" gives "a-b-c.png").
void dashedLocation(std::string const& location, std::string& out);

// The last path element of the location.
std::string locationFileName(std::string const& location);

}  // namespace qzsdk
