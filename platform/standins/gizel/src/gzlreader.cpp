// The scanned-book reader over a test format of our own: a first line "GZL1", then one
// "key=value" line per metadata entry; the key "cover" holds the cover bytes in hexadecimal.
#include "GzlReader.h"

#include <stdexcept>

namespace GzlReader {

GZLBook::GZLBook(std::istream& in) {
    std::string line;
    if (!std::getline(in, line) || line != "GZL1") throw std::runtime_error("not a scanned book");
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key != "cover") {
            metadata_[key] = value;
            continue;
        }
        for (size_t i = 0; i + 1 < value.size(); i += 2)
            cover_.push_back(static_cast<char>(std::stoi(value.substr(i, 2), nullptr, 16)));
    }
}

GZLBook::~GZLBook() = default;

const std::map<std::string, std::string>* GZLBook::GetMetadata() const {
    return &metadata_;
}

std::string GZLBook::GetCoverArt() const {
    if (cover_.empty()) throw std::runtime_error("no cover");
    return cover_;
}

}  // namespace GzlReader
