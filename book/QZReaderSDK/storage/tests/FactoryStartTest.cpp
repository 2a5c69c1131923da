// Tests of the book factory's counted start and end of its shared state.
#include "storage/BookFactory.h"

#include <gtest/gtest.h>

#include "qzsdk/Condition.h"
#include "qzsdk/ElementNameTable.h"
#include "qzsdk/FormatSymbolTables.h"
#include "qzsdk/PropertyList.h"

namespace qzsdk {
namespace {

// Drives the factory's start count up to three and back to zero, checking that the shared tables
// and a registered condition variable last until the final matching end, and that a fresh start
// then works.
struct Answer : ICondition::IVariable {
    PropertyValue getValue(ICondition::IConditionContext const*) override {
        return PropertyValue::One;
    }
};

TEST(QzsdkBookFactory, CountedStartAndEnd) {
    // The count is shared state, so this holds only when nothing earlier in the process left the
    // factory started.
    EXPECT_FALSE(BookFactory::isInitialized());
    EXPECT_EQ(ICondition::registerVariable(1, nullptr), 3);
    for (int i = 0; i < 3; ++i) BookFactory::initialize();
    EXPECT_TRUE(BookFactory::isInitialized());
    ASSERT_NE(IElementNameTable::qzElementNameTable(), nullptr);
    EXPECT_NE(getPositionReaderPool(), nullptr);
    EXPECT_NE(__PropertyList::gDefaultProperties, nullptr);

    auto* answer = new Answer;
    EXPECT_EQ(ICondition::registerVariable(qzSymbol("isLandscape"), answer), 0);
    // Refused as a duplicate symbol, so the lookup still finds the first; kept, this stack object
    // would dangle after the test.
    Answer second;
    EXPECT_EQ(ICondition::registerVariable(qzSymbol("isLandscape"), &second), 3);
    EXPECT_EQ(Condition::findVariable(qzSymbol("isLandscape")), answer);

    BookFactory::terminate();
    BookFactory::terminate();
    // Three starts less two ends leave one, so the table still stands.
    EXPECT_NE(IElementNameTable::qzElementNameTable(), nullptr);
    BookFactory::terminate();
    EXPECT_FALSE(BookFactory::isInitialized());
    EXPECT_EQ(IElementNameTable::qzElementNameTable(), nullptr);
    EXPECT_EQ(__PropertyList::gDefaultProperties, nullptr);
    EXPECT_TRUE(__PropertyList::gPropertyAttributes.empty());
    EXPECT_EQ(Condition::findVariable(qzSymbol("isLandscape")), nullptr);
    BookFactory::terminate();  // unmatched: the count stays at 0
    EXPECT_FALSE(BookFactory::isInitialized());
    // Had the unmatched end taken the count to -1, this start would reach only 0.
    BookFactory::initialize();
    EXPECT_TRUE(BookFactory::isInitialized());
    BookFactory::terminate();
    EXPECT_FALSE(BookFactory::isInitialized());
}

}  // namespace
}  // namespace qzsdk
