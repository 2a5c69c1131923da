// Building containers over fresh render property lists for tests.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <utility>

#include "qz/render/kinds/ContentContainerKinds.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/SymbolIDs.h"

namespace qztest {

using Props = std::initializer_list<std::pair<qzsdk::PropertyName, qzsdk::PropertyValue>>;

inline qzsdk::PropertyValue px(float v) {
    return qzsdk::PropertyValue::fromFloat(v, qzsdk::PropertyValue::px);
}
inline qzsdk::PropertyValue pct(float v) {
    return qzsdk::PropertyValue::fromFloat(v, qzsdk::PropertyValue::percent);
}
inline qzsdk::PropertyValue symbol(qzsdk::SymbolID id) {
    return qzsdk::PropertyValue::fromSymbol(id);
}

inline std::shared_ptr<qz::RenderPropertyList> listWith(Props props) {
    auto list = std::make_shared<qz::RenderPropertyList>(nullptr);
    for (const auto& [name, value] : props) list->setProperty(name, value, true);
    return list;
}

template <typename Kind = qz::StandardContainer>
std::unique_ptr<Kind> make(Props props = {}) {
    return std::make_unique<Kind>(listWith(props));
}

// Hangs the child below the parent; answers the child.
template <typename Kind>
Kind* adopt(qz::Container& parent, std::unique_ptr<Kind> child) {
    Kind* raw = child.get();
    parent.adoptChild(std::move(child));
    raw->setParent(&parent);
    return raw;
}

class ContainerTest : public ::testing::Test {
  protected:
    void SetUp() override { qzsdk::__PropertyList::initialize(); }
    void TearDown() override { qzsdk::__PropertyList::terminate(); }
};

}  // namespace qztest
