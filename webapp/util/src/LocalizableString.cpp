// LocalizableString and its text nodes.
#include "webapputil/LocalizableString.h"

#include <stdexcept>

namespace quorin::tamarelo::util {

LocalizableString::TextNode::TextNode(const std::string& value, const Direction& direction,
                                      const std::string& languageTag)
    : value_(value), direction_(direction), languageTag_(languageTag) {}

bool LocalizableString::TextNode::operator==(const TextNode& other) const {
    return value_ == other.value_ && direction_ == other.direction_ &&
           languageTag_ == other.languageTag_;
}

LocalizableString::LocalizableString(std::shared_ptr<UnicodeUtil> unicodeUtil,
                                     const Direction& direction, const std::string& languageTag)
    : unicodeUtil_(std::move(unicodeUtil)), direction_(direction), languageTag_(languageTag) {
    if (!unicodeUtil_) throw std::invalid_argument("unicodeUtil cannot be NULL");
}

LocalizableString::LocalizableString(std::shared_ptr<UnicodeUtil> unicodeUtil,
                                     const std::string& text, const Direction& direction,
                                     const std::string& languageTag)
    : LocalizableString(std::move(unicodeUtil), direction, languageTag) {
    append(text);
}

LocalizableString::LocalizableString(const LocalizableString& other)
    : unicodeUtil_(other.unicodeUtil_),
      direction_(other.direction_),
      languageTag_(other.languageTag_),
      nodes_(other.nodes_) {}

LocalizableString& LocalizableString::operator=(const LocalizableString& other) {
    if (this == &other) return *this;
    clear();
    unicodeUtil_ = other.unicodeUtil_;
    languageTag_ = other.languageTag_;
    direction_ = other.direction_;
    nodes_ = other.nodes_;
    return *this;
}

LocalizableString& LocalizableString::append(const std::string& text) {
    return append(text, direction_, languageTag_);
}

LocalizableString& LocalizableString::append(const std::string& text, const Direction& direction,
                                             const std::string& languageTag) {
    flattened_.reset();
    nodes_.emplace_back(text, direction, languageTag);
    return *this;
}

LocalizableString& LocalizableString::append(const LocalizableString& other) {
    flattened_.reset();
    std::vector<TextNode> copies = other.nodes_;  // other may be *this
    nodes_.insert(nodes_.end(), copies.begin(), copies.end());
    return *this;
}

void LocalizableString::clear() {
    flattened_.reset();
    nodes_.clear();
}

bool LocalizableString::empty() const {
    for (const TextNode& node : nodes_)
        if (!node.getValue().empty()) return false;
    return true;
}

void LocalizableString::setDirection(const Direction& direction) {
    flattened_.reset();
    direction_ = direction;
}

void LocalizableString::setLanguageTag(const std::string& languageTag) {
    flattened_.reset();
    languageTag_ = languageTag;
}

LocalizableString& LocalizableString::trim() {
    flattened_.reset();
    for (TextNode& node : nodes_) {
        std::string& v = node.value();
        v.erase(
            0, v.find_first_not_of(' ') == std::string::npos ? v.size() : v.find_first_not_of(' '));
        if (!v.empty()) break;
    }
    for (auto it = nodes_.rbegin(); it != nodes_.rend(); ++it) {
        std::string& v = it->value();
        size_t last = v.find_last_not_of(' ');
        v.erase(last == std::string::npos ? 0 : last + 1);
        if (!v.empty()) break;
    }
    return *this;
}

LocalizableString& LocalizableString::normalizeWhitespace() {
    flattened_.reset();
    for (TextNode& node : nodes_)
        node.value() = unicodeUtil_->normalizeWhitespace(node.getValue().c_str());
    return *this;
}

const std::string& LocalizableString::flatten() const {
    if (!flattened_.hasValue()) flattened_ = unicodeUtil_->flatten(nodes_, direction_);
    return flattened_.get();
}

bool LocalizableString::operator==(const LocalizableString& other) const {
    return nodes_ == other.nodes_ && direction_ == other.direction_ &&
           languageTag_ == other.languageTag_;
}

std::string UnicodeUtil::normalizeWhitespace(const char* input) const {
    if (input == nullptr) throw std::invalid_argument("input cannot be NULL");
    return doNormalizeWhitespace(input);
}

std::string UnicodeUtil::flatten(const std::vector<LocalizableString::TextNode>& nodes,
                                 LocalizableString::Direction base) const {
    return doFlatten(nodes, base);
}

}  // namespace quorin::tamarelo::util
