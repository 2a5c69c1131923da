// The data block of a structure: taken by the container with its structure, counted in the
// memory estimate and handed on to the interactive element made for the container.
#include "ContainerFixture.h"
#include "model/ObjectFactory.h"
#include "model/Structure.h"
#include "qz/render/layout/StructureData.h"
#include "qzsdk/IDigitalBook.h"

using namespace qztest;
using namespace qz;

namespace {

// A model structure that can also hold a data block. The plain qzsdk::Structure used below has no
// such interface, which is the difference the container tests rely on.
class DataStructure : public qzsdk::Structure, public StructureDataSource {
  public:
    DataStructure() : qzsdk::Structure(nullptr, 0) {}
    std::shared_ptr<const StructureDataBlock> getDataBlock() const override { return block_; }
    void setDataBlock(std::shared_ptr<const StructureDataBlock> block) override {
        // Only the pointer is stored, so getDataBlock returns the very block that was set and the
        // tests can compare blocks by address.
        block_ = std::move(block);
    }

  private:
    std::shared_ptr<const StructureDataBlock> block_;
};

// A factory whose elements can carry data blocks.
class DataFactory : public qzsdk::ObjectFactory {
  public:
    DataFactory() : qzsdk::ObjectFactory(nullptr) {}
    // Elements made through this factory are DataStructure objects; a plain Structure would have
    // nowhere to put the block.
    std::shared_ptr<qzsdk::IStructure> createStructure() override {
        return std::make_shared<DataStructure>();
    }
};

// A book that offers nothing but its object factory. The other getters return a nonzero code and
// leave their out parameter untouched, and the two table getters return null.
class FactoryBook : public qzsdk::IDigitalBook {
  public:
    int getBookMetadata(std::shared_ptr<qzsdk::IMetadata>&) override { return 15; }
    int getCategorisedMetadata(char const*,
                               std::shared_ptr<qzsdk::ICategorisedMetadata>&) override {
        return 15;
    }
    int getBookStorage(std::shared_ptr<qzsdk::IBookStorage>&) override { return 1; }
    int getBookContent(std::shared_ptr<qzsdk::IBookContent>&) override { return 15; }
    int getBookPositionInfo(std::shared_ptr<qzsdk::IBookPositionInfo>&) override { return 1; }
    int getBookNavigationInfo(std::shared_ptr<qzsdk::IBookNavigationInfo>&) override { return 15; }
    qzsdk::ISymbolTable* getSymbolTable() override { return nullptr; }
    qzds::IStringTable* getStringTable() override { return nullptr; }
    int getObjectFactory(std::shared_ptr<qzsdk::ObjectFactory>& out) override {
        // Each call makes a new factory, owned by the caller through the out parameter.
        out = std::make_shared<DataFactory>();
        return 0;
    }
};

std::shared_ptr<const StructureDataBlock> bytes(std::initializer_list<uint8_t> b) {
    return std::make_shared<InMemoryDataBlock>(std::vector<uint8_t>(b));
}

}  // namespace

TEST_F(ContainerTest, InMemoryBlocksKeepTheirOwnCopy) {
    std::vector<uint8_t> source = {1, 2, 3};
    InMemoryDataBlock block(source.data(), source.size());
    // Changing the source after construction tells a copy from a reference: a block that pointed
    // into the vector would now read 9.
    source[0] = 9;
    ASSERT_EQ(block.size(), 3u);
    EXPECT_EQ(block.data()[0], 1);
    EXPECT_EQ(InMemoryDataBlock(nullptr, 5).size(), 0u);  // no bytes, no size
    // A null block counts as zero bytes.
    EXPECT_EQ(dataBlockSize(nullptr), 0u);
}

TEST_F(ContainerTest, AContainerTakesTheBlockOfItsStructure) {
    auto structure = std::make_shared<DataStructure>();
    const auto block = bytes({1, 2, 3, 4, 5, 6, 7});
    structure->setDataBlock(block);
    auto c = make();
    c->setStructure(structure);
    EXPECT_EQ(c->getStructureData(), block);
    // Taken while the block is still held, so that it can be compared with the estimate after the
    // structure is replaced.
    const int64_t withBlock = c->estimateMemoryUsage();

    // A structure of the model carries no block; the container then has none.
    c->setStructure(std::make_shared<qzsdk::Structure>(nullptr, 0));
    EXPECT_EQ(c->getStructureData(), nullptr);
    // The difference is exactly the seven bytes of the block; the exchange of structures must not
    // alter the estimate in any other way.
    EXPECT_EQ(withBlock - c->estimateMemoryUsage(), 7);
    // Setting a block on a structure that cannot hold one is reported by false.
    EXPECT_FALSE(setStructureDataBlock(c->getStructure().get(), block));
    // A container may also be left without a structure, and then has no block either.
    c->setStructure(nullptr);
    EXPECT_EQ(c->getStructureData(), nullptr);
}

TEST_F(ContainerTest, InteractiveElementsCarryTheBlocksOfTheirStructures) {
    // Declared before the containers and so destroyed after them, because their property lists are
    // given its address.
    FactoryBook book;
    const auto inBook = [&](std::shared_ptr<const StructureDataBlock> block) {
        // The list is the only link between a container and the book, and with it the DataFactory.
        auto list = std::make_shared<qzsdk::__PropertyList>(&book);
        auto c = std::make_unique<StandardContainer>(
            std::make_shared<RenderPropertyList>(nullptr, list));
        auto s = std::make_shared<DataStructure>();
        s->setDataBlock(std::move(block));
        c->setStructure(s);
        return c;
    };
    const auto parentBlock = bytes({1});
    auto parent = inBook(parentBlock);
    // The parent takes ownership and hands back a raw pointer; the child's link to its parent is
    // set separately.
    Container* child = parent->adoptChild(inBook(nullptr));
    child->setParent(parent.get());

    const auto element = parent->createInteractiveElement();
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(getStructureDataBlock(element.get()), parentBlock);
    // Must stop the test on failure, since the next line indexes the first entry.
    ASSERT_EQ(element->getChildList().size(), 1u);
    // The child was given no block, so this also shows that the parent's block is not passed down
    // to it.
    EXPECT_EQ(getStructureDataBlock(element->getChildList()[0].get()), nullptr);
}
