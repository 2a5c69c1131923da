// Reading the small device files shared by the utilities.
#pragma once

#include <stddef.h>

#include <string>

namespace deviceutil {

bool readPrefix(const char* devicePath, size_t limit, std::string* out);
bool readFirstLine(const char* devicePath, size_t limit, std::string* out);
int handOut(const std::string& text, char** out);

}  // namespace deviceutil
