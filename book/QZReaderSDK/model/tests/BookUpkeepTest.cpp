// The book's own upkeep: the walk over everything an object depends on, the object cache's
// state, the book id of the title metadata and the marker feature.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TextBook.h"
#include "model/BookMetadata.h"
#include "model/CategorisedMetadata.h"
#include "model/ContentFeatures.h"
#include "model/DigitalBook.h"
#include "model/Feature.h"
#include "model/Structure.h"
#include "model/Version.h"

namespace {

using namespace qzsdk;

// Two story lines that name each other through their structures' references, a third
// that names the first and a style.
std::string const kBookUpkeepBook =
    "storyline::{story_name: f1, content_list: [{vzt_id: t1, type: text, content: \"a\","
    " alt_content: f2}]}\n"
    "storyline::{story_name: f2, content_list: [{vzt_id: t2, type: text, content: \"b\","
    " story_name: f1}]}\n"
    "storyline::{story_name: f3, content_list: [{vzt_id: t3, type: text, content: \"c\","
    " story_name: f1, style: s1}]}\n"
    "style::{style_name: s1, font_weight: bold}\n";

class BookUpkeepTest : public modeltest::LoadedTextBookTest {
  protected:
    BookUpkeepTest() : LoadedTextBookTest(kBookUpkeepBook) {}
    DigitalBook& digital() { return static_cast<DigitalBook&>(*book_); }
    std::string text(qzds::ImmutableString const& s) {
        return s.cstring() ? std::string(s.cstring(), s.length()) : std::string();
    }
};

TEST_F(BookUpkeepTest, DependenciesAreWalkedOnceEach) {
    VZTObjectInfoSet set;
    auto first = std::make_shared<VZTObjectInfo>(id("f1"), qzSymbol("storyline"));
    ASSERT_EQ(digital().collectDependencies(set, first), 0);
    ASSERT_EQ(set.size(), 2u);
    auto second = *std::next(set.begin());
    if (second == first) second = *set.begin();
    EXPECT_EQ(second->getId(), id("f2"));
    // Each records the other (and itself, through its own story name).
    EXPECT_NE(std::find(first->dependencies.begin(), first->dependencies.end(), id("f2")),
              first->dependencies.end());
    EXPECT_NE(std::find(second->dependencies.begin(), second->dependencies.end(), id("f1")),
              second->dependencies.end());

    // A walk that meets what the set holds does not go there again.
    auto third = std::make_shared<VZTObjectInfo>(id("f3"), qzSymbol("storyline"));
    ASSERT_EQ(digital().collectDependencies(set, third), 0);
    EXPECT_EQ(set.size(), 4u);  // f3 and the style s1
    EXPECT_EQ(set.count(std::make_shared<VZTObjectInfo>(id("s1"), qzSymbol("style"))), 1u);

    // An object the book cannot give stays in the set without dependencies.
    auto missing = std::make_shared<VZTObjectInfo>(id("gone"), qzSymbol("storyline"));
    ASSERT_EQ(digital().collectDependencies(set, missing), 0);
    EXPECT_TRUE(missing->dependencies.empty());
    EXPECT_EQ(set.size(), 5u);

    // A file book keeps no object cache, so it cannot tell that nothing changed.
    EXPECT_FALSE(digital().cacheHasNoModifiedObject());
    EXPECT_FALSE(book_->isSaved());
}

TEST_F(BookUpkeepTest, BookIdIsGivenOnce) {
    ASSERT_EQ(digital().ensureBookId(), 0);
    std::shared_ptr<ICategorisedMetadata> title;
    ASSERT_EQ(book_->getCategorisedMetadata(BookMetadata::kTitleCategory, title), 0);
    std::vector<std::shared_ptr<ICategorisedMetadatum>> found;
    ASSERT_EQ(title->getMetadata("book_id", found), 0);
    ASSERT_EQ(found.size(), 1u);
    PropertyValue value;
    ASSERT_EQ(found[0]->getValue(value), 0);
    ASSERT_TRUE(value.isString());
    std::string first = value.asRawString(book_->getStringTable());
    EXPECT_EQ(first.size(), 23u);
    EXPECT_EQ(first.back(), '0');
    EXPECT_EQ(found[0]->getPriority(), -1);

    ASSERT_EQ(digital().ensureBookId(), 0);
    ASSERT_EQ(title->getMetadata("book_id", found), 0);
    ASSERT_EQ(found.size(), 1u);
    found[0]->getValue(value);
    EXPECT_EQ(std::string(value.asRawString(book_->getStringTable())), first);
}

TEST_F(BookUpkeepTest, MarkerFeatureIsSetReplacedAndRemoved) {
    auto strings = book_->getStringTable();
    auto ns = strings->registerString("SDK.Marker", -1);
    auto key = strings->registerString("CanonicalFormat", -1);
    EXPECT_EQ(digital().removeMarkerFeature(), 13);
    ASSERT_EQ(digital().setMarkerFeature(2, 1), 0);
    ASSERT_EQ(digital().setMarkerFeature(3, 4), 0);
    std::shared_ptr<IContentFeatures> features;
    ASSERT_EQ(book_->getContentFeatures(features), 0);
    FeatureList list;
    ASSERT_EQ(features->getFeatures(ns, list), 0);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(list[0]->getKey() == key);
    EXPECT_EQ(list[0]->getVersionInfo()->getVersion()->getMajorVersion(), 3);
    EXPECT_EQ(list[0]->getVersionInfo()->getVersion()->getMinorVersion(), 4);
    EXPECT_EQ(digital().removeMarkerFeature(), 0);
    std::shared_ptr<IFeature> gone;
    EXPECT_EQ(features->getFeature(ns, key, gone), 13);
    EXPECT_EQ(digital().removeMarkerFeature(), 13);
}

// Alternative content of a structure: the first annotation whose `include` holds names a
// story line whose first child is offered.
std::string const kAlternatives =
    "structure::{vzt_id: pic, type: image, annotations: [{alt_content: skipped},"
    " {include: (== 1 2), alt_content: never}, 7, {include: (== 1 1), alt_content: absent},"
    " {include: (== 2 2), alt_content: alt1}, {include: (== 3 3), alt_content: alt2}]}\n"
    "structure::{vzt_id: plain, type: image}\n"
    "storyline::{story_name: alt1, content_list: [{vzt_id: first, type: text, content: \"x\"},"
    " {vzt_id: second, type: text, content: \"y\"}]}\n"
    "storyline::{story_name: alt2, content_list: [{vzt_id: other, type: text, content: \"z\"}]}\n";

class AnySituation : public ICondition::IConditionContext {
  public:
    explicit AnySituation(IDigitalBook* book) : book_(book) {}
    IDigitalBook* getBook() const override { return book_; }
    bool isSupported(SymbolID) const override { return true; }
    PropertyValue resolveValue(PropertyValue const& value) const override { return value; }

  private:
    IDigitalBook* book_;
};

class AlternateContentTest : public modeltest::LoadedTextBookTest {
  protected:
    AlternateContentTest() : LoadedTextBookTest(kAlternatives) {}
};

TEST_F(AlternateContentTest, TheFirstApplicableAnnotationWins) {
    auto context = std::make_shared<AnySituation>(book_.get());
    std::shared_ptr<IStructure> pic, plain, out;
    ASSERT_EQ(content_->getStructure(pic, id("pic")), 0);
    ASSERT_EQ(content_->getStructure(plain, id("plain")), 0);
    ASSERT_EQ(pic->getAlternateContent(context, out), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->getElementID(), id("first"));
    EXPECT_EQ(plain->getAlternateContent(context, out), 62);
    std::shared_ptr<ICondition::IConditionContext> none;
    EXPECT_EQ(pic->getAlternateContent(none, out), 62);
}

}  // namespace
