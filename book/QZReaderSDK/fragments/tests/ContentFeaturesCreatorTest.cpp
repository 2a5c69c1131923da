// Content features: namespace, key and version information of each feature.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "FragmentIon.h"
#include "TestBook.h"
#include "fragments/ContentFeaturesCreator.h"

namespace {

using fragtest::TestBook;
using qzsdk::IContentFeatures;
using qzsdk::IFeature;

enum class Form { Text, Binary };

// Each TEST_P of this fixture runs twice, once per Form, so the creator has to give the same
// results for text and binary input.
class ContentFeaturesTest : public ::testing::TestWithParam<Form> {
  protected:
    void SetUp() override { fragtest::initBookLibrary(); }

    // Returns the creator's result code, where 0 is success; what was read comes back through out.
    int read(std::string const& ion, std::shared_ptr<IContentFeatures>& out) {
        auto stream = GetParam() == Form::Text ? fragtest::textFragment(ion)
                                               : fragtest::binaryFragment(book.storage(), ion);
        qzsdk::ContentFeaturesCreator creator(&book);
        return creator.create(out, stream);
    }
    // A non-zero code from getFeature becomes a null pointer, so callers assert on the pointer
    // before using it.
    std::shared_ptr<IFeature> feature(IContentFeatures& features, char const* ns, char const* key) {
        std::shared_ptr<IFeature> out;
        if (features.getFeature(qzds::ImmutableString(ns, std::strlen(ns)),
                                qzds::ImmutableString(key, std::strlen(key)), out) != 0) {
            return nullptr;
        }
        return out;
    }

    TestBook book;
};

// The lambda's result becomes part of the test name, where gtest accepts only letters, digits and
// underscores and needs a different name for each value.
INSTANTIATE_TEST_SUITE_P(Forms, ContentFeaturesTest, ::testing::Values(Form::Text, Form::Binary),
                         [](auto const& info) {
                             return info.param == Form::Text ? "Text" : "Binary";
                         });

TEST_P(ContentFeaturesTest, FeaturesWithAndWithoutVersions) {
    std::shared_ptr<IContentFeatures> features;
    ASSERT_EQ(read("{features: [{namespace: \"vzt.sdk\", key: \"plain\"},"
                   " {namespace: \"vzt.sdk\", key: \"versioned\", version_info: {version: "
                   "{major_version: 2, minor_version: 1}, include: [{major_version: 1}]}, "
                   "other: {x: 1}}], ignored: [1]}",
                   features),
              0);
    auto plain = feature(*features, "vzt.sdk", "plain");
    ASSERT_NE(plain, nullptr);
    // A feature without version_info still has a version info and a version object, as this chain
    // follows both without a null check. The missing number reads as -1.
    EXPECT_EQ(plain->getVersionInfo()->getVersion()->getMajorVersion(), -1);
    auto versioned = feature(*features, "vzt.sdk", "versioned");
    ASSERT_NE(versioned, nullptr);
    auto const& info = *versioned->getVersionInfo();
    EXPECT_EQ(info.getVersion()->getMajorVersion(), 2);
    EXPECT_EQ(info.getVersion()->getMinorVersion(), 1);
    ASSERT_EQ(info.getIncludedVersions().size(), 1u);
    // The included version gives only major_version: 1, so its minor number is -1 and not 0.
    EXPECT_EQ(info.getIncludedVersions()[0]->getMinorVersion(), -1);
}

TEST_P(ContentFeaturesTest, FailuresLeaveTheCallersPointer) {
    // Besides the top-level cases, a bad value in either the key or the namespace of one feature
    // fails the whole fragment.
    char const* const cases[] = {
        "",
        "7",
        "{features: [{namespace: \"n\", key: vzt_id::\"\"}]}",
        "{features: [{namespace: vzt_id::\"\"}]}",
    };
    for (char const* ion : cases) {
        // A new null pointer for each case, so that nothing from an earlier round can affect the
        // check below.
        std::shared_ptr<IContentFeatures> features;
        EXPECT_EQ(read(ion, features), 4) << ion;
        EXPECT_EQ(features, nullptr) << ion;
    }
}

}  // namespace
