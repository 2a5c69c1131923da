// Reaching the data block of a structure through the data-source interface.
#include "qz/render/layout/StructureData.h"

#include "model/Structure.h"

namespace qz {

std::shared_ptr<const StructureDataBlock> getStructureDataBlock(
    const qzsdk::IStructure* structure) {
    const auto* source = dynamic_cast<const StructureDataSource*>(structure);
    return source ? source->getDataBlock() : nullptr;
}

bool setStructureDataBlock(qzsdk::IStructure* structure,
                           std::shared_ptr<const StructureDataBlock> block) {
    auto* source = dynamic_cast<StructureDataSource*>(structure);
    if (!source) return false;
    source->setDataBlock(std::move(block));
    return true;
}

}  // namespace qz
