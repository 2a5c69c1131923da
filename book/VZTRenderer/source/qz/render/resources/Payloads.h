// What a decoration carries besides its range: the common base of payloads, the text of a
// reader's note, the label of a shared highlight and the text of a word gloss. Payloads do not
// change once made and are shared between the decorations that carry them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace qz {

class BasePayload {
  public:
    // The payload kinds, as getType answers them.
    static constexpr int kBase = 0;
    static constexpr int kCrowdMark = 1;
    static constexpr int kNotes = 2;
    static constexpr int kTalven = 3;

    virtual ~BasePayload() = default;
    virtual int getType() const { return kBase; }
};

// A reader's note; kind 1 marks a note found by a search (it gets the search-note icons).
class NotesPayload : public BasePayload {
  public:
    explicit NotesPayload(std::string text, int32_t kind = 0)
        : text_(std::move(text)), kind_(kind) {}
    int getType() const override { return kNotes; }
    const std::string& getText() const { return text_; }
    int32_t getKind() const { return kind_; }

  private:
    std::string text_;
    int32_t kind_;
};

// The caption of a passage many readers highlighted (for example how many did).
class CrowdMarkPayload : public BasePayload {
  public:
    explicit CrowdMarkPayload(std::string text) : text_(std::move(text)) {}
    int getType() const override { return kCrowdMark; }
    const std::string& getText() const { return text_; }

  private:
    std::string text_;
};

// A short explanation shown above a word; a low-confidence gloss is set in italics and marked.
class TalvenPayload : public BasePayload {
  public:
    TalvenPayload(std::string text, int32_t lowConfidence)
        : text_(std::move(text)), lowConfidence_(lowConfidence) {}
    int getType() const override { return kTalven; }
    const std::string& getText() const { return text_; }
    bool isLowConfidence() const { return lowConfidence_ != 0; }

  private:
    std::string text_;
    int32_t lowConfidence_;
};

}  // namespace qz
