// Test seam: paths that answer a stale file handle (ESTALE), as files of a network file system
// whose server has lost them do. A test program linked with it resolves such paths through
// realpath with that error; every other path resolves as usual.
#pragma once

#include <string>

namespace stale_handles {

void mark(const std::string& path);
void clear();

}  // namespace stale_handles
