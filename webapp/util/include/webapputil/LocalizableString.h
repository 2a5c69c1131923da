// LocalizableString: displayable text in pieces with their own direction and language, and the
// Unicode service (UnicodeUtil, UnicodeUtilICU) that normalises and flattens it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "webapputil/NotCopyable.h"
#include "webapputil/Option.h"

namespace quorin::tamarelo::util {

// Text is kept as a list of nodes, each with its own direction and language tag, and becomes a
// single string only on request. The append calls build up the text, and flatten() gives the
// joined form, for which UnicodeUtil takes the nodes and a base direction. The service is declared
// ahead of its definition because the two classes need each other: the string holds a pointer to
// it, and its methods take vectors of TextNode.
class UnicodeUtil;

class LocalizableString {
  public:
    enum Direction : int { LTR = 0, RTL = 1, LRO = 2, RLO = 3 };

    class TextNode {
      public:
        TextNode(const std::string& value, const Direction& direction,
                 const std::string& languageTag);
        virtual ~TextNode() = default;
        TextNode(const TextNode&) = default;
        TextNode& operator=(const TextNode&) = default;

        const std::string& getValue() const { return value_; }
        // The text is the one part of a node that can be edited in place; direction and language
        // tag change only when a whole node is assigned.
        std::string& value() { return value_; }
        Direction getDirection() const { return direction_; }
        const std::string& getLanguageTag() const { return languageTag_; }
        bool operator==(const TextNode& other) const;

      private:
        std::string value_;
        Direction direction_;
        std::string languageTag_;
    };

    // Starts without text. The direction and language tag given here belong to the string as a
    // whole, apart from those each node carries.
    LocalizableString(std::shared_ptr<UnicodeUtil> unicodeUtil, const Direction& direction,
                      const std::string& languageTag);
    LocalizableString(std::shared_ptr<UnicodeUtil> unicodeUtil, const std::string& text,
                      const Direction& direction, const std::string& languageTag);
    LocalizableString(const LocalizableString& other);
    LocalizableString& operator=(const LocalizableString& other);
    virtual ~LocalizableString() = default;

    LocalizableString& append(const std::string& text);
    LocalizableString& append(const std::string& text, const Direction& direction,
                              const std::string& languageTag);
    LocalizableString& append(const LocalizableString& other);
    void clear();
    bool empty() const;
    // Returns a copy, so an edit made through TextNode::value() on the result does not reach this
    // string or its flattened text.
    std::vector<TextNode> getTextNodes() const { return nodes_; }
    Direction getDirection() const { return direction_; }
    void setDirection(const Direction& direction);
    const std::string& getLanguageTag() const { return languageTag_; }
    void setLanguageTag(const std::string& languageTag);
    LocalizableString& trim();
    LocalizableString& normalizeWhitespace();
    // Const, yet it returns a reference, so the text must be stored somewhere that outlives the
    // call; flattened_ is mutable to allow that. Use the reference, and the pointer from c_str(),
    // only until the string is next changed or destroyed.
    const std::string& flatten() const;
    const char* c_str() const { return flatten().c_str(); }
    bool operator==(const LocalizableString& other) const;

  private:
    // Shared ownership keeps the service alive for as long as a string still holds it.
    std::shared_ptr<UnicodeUtil> unicodeUtil_;
    Direction direction_;
    std::string languageTag_;
    std::vector<TextNode> nodes_;
    // An Option rather than a plain string, so that a flattened text of "" can be told from having
    // none.
    mutable Option<std::string> flattened_;
};

// The Unicode service behind LocalizableString.
class UnicodeUtil : public NotCopyable {
  public:
    virtual ~UnicodeUtil() = default;
    // Every run of Unicode white space becomes one blank; nothing is trimmed.
    std::string normalizeWhitespace(const char* input) const;
    // The nodes' texts in order, those whose direction differs from base wrapped in
    // directional formatting characters.
    std::string flatten(const std::vector<LocalizableString::TextNode>& nodes,
                        LocalizableString::Direction base) const;

  protected:
    // Subclasses supply the work here, while callers use the non-virtual method of the same name
    // without "do".
    virtual std::string doNormalizeWhitespace(const char* input) const = 0;
    virtual std::string doFlatten(const std::vector<LocalizableString::TextNode>& nodes,
                                  LocalizableString::Direction base) const = 0;
};

// Adds no fields, so one instance can serve many strings.
class UnicodeUtilICU : public UnicodeUtil {
  protected:
    std::string doNormalizeWhitespace(const char* input) const override;
    std::string doFlatten(const std::vector<LocalizableString::TextNode>& nodes,
                          LocalizableString::Direction base) const override;
};

}  // namespace quorin::tamarelo::util
