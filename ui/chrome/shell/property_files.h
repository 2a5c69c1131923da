// Property files of a directory: "key=value" lines with "\uXXXX" escapes.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace fluvan {

using PropertyPairs = std::vector<std::pair<std::string, std::string>>;

// Replaces "\uXXXX" escapes by UTF-8 and drops zero bytes.
std::string decodePropertyEscapes(std::string text);
// The pairs of one file's text, in line order; lines without "=" are skipped.
PropertyPairs parsePropertyText(const std::string& text);
// One entry per regular, readable, non-empty file, newest read first.
std::vector<PropertyPairs> readPropertyFilesFromDir(const char* dir);

}  // namespace fluvan
