// The fixture of layout tests: a fresh container factory with the story kinds registered and
// a layout state without a section.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "qz/render/content/RenderDocSection.h"
#include "qz/render/tree/tests/ContainerFixture.h"
#include "qz/render/tree/tests/StoryStandIns.h"

namespace qztest {

class FlowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        qzsdk::__PropertyList::initialize();
        qz::ContainerFactory::reset();
        registerStoryKinds();
        section = std::make_shared<qz::RenderDocSection>(
            std::make_shared<qz::RenderPropertyList>(nullptr));
        state = qz::LayoutState::create(section);
    }
    void TearDown() override {
        state.reset();
        section.reset();
        qz::ContainerFactory::reset();
        qzsdk::__PropertyList::terminate();
    }
    std::shared_ptr<qz::ContentFlowIterator> flowOver(std::vector<StructurePtr> structures) {
        return std::make_shared<qz::ContentFlowIterator>(state, nullptr, structures, 0);
    }

    std::shared_ptr<qz::RenderDocSection> section;
    std::shared_ptr<qz::LayoutState> state;
};

}  // namespace qztest
