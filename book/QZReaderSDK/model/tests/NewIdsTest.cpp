// Objects given a new id name themselves after it, each in its own naming property.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "TextBook.h"
#include "model/DocSection.h"
#include "model/EmbeddedFont.h"
#include "model/Resource.h"
#include "model/Style.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/SymbolIDs.h"

namespace {

using namespace qzsdk;

class NewIdsTest : public modeltest::LoadedTextBookTest {
  protected:
    NewIdsTest() : LoadedTextBookTest("section::{section_name: c1}\n") {}
};

TEST_F(NewIdsTest, NamingPropertyFollowsTheNewId) {
    IDigitalBook* book = book_.get();
    struct Case {
        char const* name;
        std::function<std::shared_ptr<VZTObject>()> make;
        PropertyName naming;
    } const cases[] = {
        {"style",
         [&] { return std::make_shared<Style>(id("old"), createNewPropertyList(book), book); },
         qzSymbol("style_name")},
        {"resource",
         [&] { return std::make_shared<Resource>(id("old"), createNewPropertyList(book), book); },
         qzSymbol("resource_name")},
        {"embedded font",
         [&] {
             return std::make_shared<EmbeddedFont>(id("old"), createNewPropertyList(book), book);
         },
         qzSymbol("vzt_id")},
        {"section", [&] { return std::make_shared<DocSection>(book, id("old")); },
         qzSymbol("section_name")},
    };
    for (auto const& c : cases) {
        std::shared_ptr<VZTObject> object = c.make();
        ASSERT_EQ(object->setNewVztID(), 0) << c.name;
        SymbolID fresh = object->getIdSymbol();
        EXPECT_NE(fresh, 0u) << c.name;
        EXPECT_NE(fresh, id("old")) << c.name;
        PropertyValue named;
        ASSERT_EQ(object->getProperty(c.naming, named), 0) << c.name;
        EXPECT_EQ(named.getPayload(), fresh) << c.name;
    }
}

}  // namespace
