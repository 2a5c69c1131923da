// Which addresses are a view's own pages: files below the folder of the page the hosting
// process loaded, named by their real paths. The page host decides its views' navigations with
// it, the hosting process which committed pages get the bridge.
#pragma once

#include <string>

namespace pageaddr {

// The real path of a folder with a final '/'; empty when it names no folder.
std::string realFolder(const char* path);
// The real path of a file; empty when it names nothing.
std::string realPath(const char* path);
// Whether the address (query and fragment parsed off, the path decoded) is a file: address of
// this machine whose path is its own real path (no links, no "." or ".." left) below the
// folder (a realFolder() path).
bool isBelow(const std::string& folder, const char* uri);

}  // namespace pageaddr
