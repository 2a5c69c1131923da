// StringUtil, HTMLUtil and JSONUtil.
#include "webapputil/TextUtil.h"

#include <cjson/cJSON.h>
#include <libxml/HTMLparser.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

namespace quorin::qwa::util {

void StringUtil::squeeze(std::string& text) {
    std::string out;
    out.reserve(text.size());
    bool inRun = false;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!inRun) out.push_back(' ');
            inRun = true;
        } else {
            out.push_back(c);
            inRun = false;
        }
    }
    text.swap(out);
}

void StringUtil::trim(std::string& text) {
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        text.clear();
        return;
    }
    text.erase(text.find_last_not_of(' ') + 1);
    text.erase(0, first);
}

std::vector<std::string> StringUtil::split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != separator) continue;
        pieces.push_back(text.substr(start, i - start));
        start = i + 1;
    }
    if (start < text.size()) pieces.push_back(text.substr(start));
    return pieces;
}

std::string HTMLUtil::escapeForHTML(const char* input) {
    if (input == nullptr) throw std::invalid_argument("input cannot be NULL");
    size_t n = std::strlen(input);
    if (n == 0) return {};
    if (n > static_cast<size_t>(INT32_MAX) / 32) throw std::bad_alloc();
    for (size_t size = 2 * n; size < 32 * n; size *= 2) {
        std::unique_ptr<unsigned char[]> buffer(new unsigned char[size]);
        int outLength = static_cast<int>(size);
        int inLength = static_cast<int>(n);
        if (htmlEncodeEntities(buffer.get(), &outLength,
                               reinterpret_cast<const unsigned char*>(input), &inLength, 0) != 0)
            throw std::runtime_error("unable to escape input for html");
        if (static_cast<size_t>(inLength) == n)
            return std::string(reinterpret_cast<char*>(buffer.get()),
                               static_cast<size_t>(outLength));
    }
    throw std::runtime_error("buffer size is larger than maxBufferSize");
}

char* JSONUtil::encodeJSONString(const char* input) {
    if (input == nullptr) throw std::invalid_argument("input string cannot be null");
    cJSON* node = cJSON_CreateString(input);
    if (node == nullptr) throw std::bad_alloc();
    char* printed = cJSON_PrintUnformatted(node);
    cJSON_Delete(node);
    if (printed == nullptr) throw std::bad_alloc();
    return printed;
}

}  // namespace quorin::qwa::util
