// Merging column properties: the first list is stored, later ones overwrite what they set.
#include <gtest/gtest.h>

#include "qz/render/session/ColumnProperties.h"
#include "qzsdk/PropertyList.h"

namespace {

// Merges two lists into one map under the same column number, then reads both properties back
// through the map. Calls without a map come first and must report false.
TEST(ColumnProperties, FirstStoredLaterMergedOverwriting) {
    const qzsdk::PropertyName width = qzsdk::qzSymbol("width");
    const qzsdk::PropertyName color = qzsdk::qzSymbol("fill_color");
    EXPECT_FALSE(qz::mergeColumnProperties(nullptr, 1, nullptr));
    EXPECT_FALSE(qz::hasColumnProperties(nullptr));
    qz::ColumnPropertyMap map;
    // An empty map already counts: what matters is having a map, not entries.
    EXPECT_TRUE(qz::hasColumnProperties(&map));
    auto first = qzsdk::createNewPropertyList(nullptr);
    first->setProperty(width, qzsdk::PropertyValue::fromUnsignedInt(10), true);
    first->setProperty(color, qzsdk::PropertyValue::fromUnsignedInt(1), true);
    auto second = qzsdk::createNewPropertyList(nullptr);
    second->setProperty(color, qzsdk::PropertyValue::fromUnsignedInt(2), true);
    EXPECT_TRUE(qz::mergeColumnProperties(&map, 3, first));
    EXPECT_TRUE(qz::mergeColumnProperties(&map, 3, second));
    ASSERT_EQ(map.size(), 1u);
    // The second list sets only the colour, so width keeps 10 while the colour goes from 1 to 2.
    EXPECT_EQ(map[3]->getProperty(width).getPayload(), 10u);
    EXPECT_EQ(map[3]->getProperty(color).getPayload(), 2u);
}

}  // namespace
