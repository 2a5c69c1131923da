// What a decoration carries besides its range: the common base of payloads, and the text of a
// reader's note.
#pragma once

#include <string>
#include <utility>

namespace qz {

class BasePayload {
  public:
    virtual ~BasePayload() = default;
};

class NotesPayload : public BasePayload {
  public:
    explicit NotesPayload(std::string text) : text_(std::move(text)) {}
    const std::string& getText() const { return text_; }

  private:
    std::string text_;
};

}  // namespace qz
