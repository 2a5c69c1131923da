// Text helpers: configuration white space and splitting, HTML escaping and JSON string quoting.
#pragma once

#include <string>
#include <vector>

namespace quorin::qwa::util {

class StringUtil {
  public:
    // Each run of isspace characters becomes one blank.
    static void squeeze(std::string& text);
    // Removes leading and trailing blanks (U+0020 only).
    static void trim(std::string& text);
    // The pieces between separators; text after the last separator only when not empty.
    static std::vector<std::string> split(const std::string& text, char separator);
};

class HTMLUtil {
  public:
    // <, >, & and every character outside ASCII as HTML entities.
    static std::string escapeForHTML(const char* input);
};

class JSONUtil {
  public:
    // The text as a JSON string literal; the caller frees the result with free().
    static char* encodeJSONString(const char* input);
};

}  // namespace quorin::qwa::util
