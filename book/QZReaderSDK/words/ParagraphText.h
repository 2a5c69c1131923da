// The assembled text of one structure: its paragraphs with the text of embedded structures
// where their U+FFFC stood, cut into blocks that words never straddle, and the mapping of
// every character to and from a reading position.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "model/Paragraph.h"
#include "qzsdk/Position.h"
#include "storage/SharedUnicodeBuf.h"

namespace qzsdk {

class IBookPositionInfo;
class IStructure;

class ParagraphText {
  public:
    // A stretch of text copied from one element.
    struct Run {
        std::uint32_t charStart = 0;
        Position position;
        std::uint32_t positionId = 0;  // 0 until first needed
    };
    // A piece of text ending at charEnd/byteEnd; it begins where the one before ends.
    struct Block {
        std::uint32_t charEnd = 0;
        std::uint32_t byteEnd = 0;
        bool endsWithBreak = false;
        // The book's word boundaries, relative to the block; a negative start marks a word
        // begun before it.
        std::vector<WordBoundary> wordBoundaries;
    };

    explicit ParagraphText(IBookPositionInfo* positionInfo);

    // The paragraphs of the structure, or else its children with a break between each.
    // 1 for a null structure; the first failure stops the assembly.
    int appendStructure(std::shared_ptr<IStructure> const& structure, bool placeholders,
                        bool useWordBoundaries);
    int appendParagraph(std::shared_ptr<__Paragraph> const& paragraph, bool placeholders,
                        bool useWordBoundaries);
    // Ends the current block at the text's end when it has grown; marks the last block as
    // ending at a hard break when asked.
    void closeBlock(bool withBreak);

    // Position ids of the first and last characters; 0 without text.
    std::uint32_t firstPositionId();
    std::uint32_t lastPositionId();
    // The character at a position and whether the position falls exactly on it. 1 for an
    // empty text or a position before the first run, 13 outside the text, or the position
    // info's error.
    int charIndexOf(Position const& position, unsigned& index, bool& exact);
    // The position of a character; 13 past the text.
    int positionAt(unsigned index, Position& out) const;

    SharedUnicodeBuf const& text() const { return text_; }
    unsigned charLength() const { return charLength_; }
    std::vector<Run> const& runs() const { return runs_; }
    std::vector<Block> const& blocks() const { return blocks_; }

  private:
    void addRun(Position const& position);
    void appendBytes(unsigned char const* data, unsigned length, unsigned chars);
    int attachBoundaries(std::vector<WordBoundary> const& list, std::size_t& cursor, unsigned from,
                         unsigned to);
    int appendChildren(std::shared_ptr<IStructure> const& structure, bool placeholders,
                       bool useWordBoundaries, int depth);
    int appendStructureAt(std::shared_ptr<IStructure> const& structure, bool placeholders,
                          bool useWordBoundaries, int depth);
    int appendParagraphAt(std::shared_ptr<__Paragraph> const& paragraph, bool placeholders,
                          bool useWordBoundaries, int depth);
    std::uint32_t runPositionId(std::size_t run);
    int cachedId(Position const& position, std::uint32_t& cacheLength, std::uint32_t& cache);

    IBookPositionInfo* positionInfo_;
    SharedUnicodeBuf text_;
    unsigned charLength_ = 0;
    unsigned byteLength_ = 0;
    std::vector<Run> runs_;
    std::vector<Block> blocks_;
    std::uint32_t cachedFirstLength_ = 0;
    std::uint32_t cachedLastLength_ = 0;
    std::uint32_t firstPositionId_ = 0;
    std::uint32_t lastPositionId_ = 0;
};

}  // namespace qzsdk
