// The data block of a book structure: an opaque byte range that a container keeps with its
// structure and hands on to the interactive element made for it. Structures that carry such a
// block also implement StructureDataSource; the book model's own structures carry none yet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace qzsdk {
class IStructure;
}

namespace qz {

class StructureDataBlock {
  public:
    virtual ~StructureDataBlock() = default;
    virtual const uint8_t* data() const = 0;
    virtual size_t size() const = 0;
};

// A block that holds its own copy of the bytes.
class InMemoryDataBlock : public StructureDataBlock {
  public:
    InMemoryDataBlock() = default;
    explicit InMemoryDataBlock(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    InMemoryDataBlock(const uint8_t* bytes, size_t count)
        : bytes_(bytes, bytes + (bytes ? count : 0)) {}
    const uint8_t* data() const override { return bytes_.data(); }
    size_t size() const override { return bytes_.size(); }

  private:
    std::vector<uint8_t> bytes_;
};

// Implemented by structures (and interactive elements) that carry a data block.
class StructureDataSource {
  public:
    virtual ~StructureDataSource() = default;
    // Empty when the structure has no block.
    virtual std::shared_ptr<const StructureDataBlock> getDataBlock() const = 0;
    virtual void setDataBlock(std::shared_ptr<const StructureDataBlock> block) = 0;
};

// The block of a structure; empty for none or for a structure that carries no blocks.
std::shared_ptr<const StructureDataBlock> getStructureDataBlock(const qzsdk::IStructure* structure);
// Gives the structure the block; false when the structure cannot carry one.
bool setStructureDataBlock(qzsdk::IStructure* structure,
                           std::shared_ptr<const StructureDataBlock> block);
// The byte size of a block, 0 for none.
inline size_t dataBlockSize(const std::shared_ptr<const StructureDataBlock>& block) {
    return block ? block->size() : 0;
}

}  // namespace qz
