// Localized lookup order, locale-folder paths, language tags and their fallbacks.
#include <gtest/gtest.h>

#include "ContentTestSupport.h"
#include "webappcontent/FileLoader.h"
#include "webappcontent/LocalizedLoader.h"

namespace webappcontent_test {
namespace {

using namespace quorin::qwa;
using content::UserAgentLocaleDeriver;

// Checks how LocalizedLoader picks between locale folders and plain files, and how language tags
// are split, validated and shortened. The lookup test lays out files whose text names their
// origin, so the text returned shows which folder won. The second test needs no files and runs the
// path and tag helpers on tables of inputs.
std::shared_ptr<LocalizedLoader> localized(const Scratch& s) {
    return std::make_shared<LocalizedLoader>(std::make_shared<FileLoader>(s.path("app").c_str()),
                                             std::make_shared<ObsLanguageTagValidator>(),
                                             std::vector<std::string>{"en-us", "en"});
}

TEST(LocalizedLoader, MostSpecificLocaleFirstThenPlain) {
    Scratch s;
    s.file("app/index.html", "plain");
    s.file("app/about.html", "plain about");
    s.file("app/locales/en/index.html", "en");
    s.file("app/locales/en/about.html", "en about");
    s.file("app/locales/en-us/index.html", "en-us");
    s.file("app/locales/fr/x.html", "fr");
    // This folder sits beside "locales" with different text, so the test needs a file system that
    // tells upper from lower case.
    s.file("app/LOCALES/fr/x.html", "upper");
    auto loader = localized(s);
    EXPECT_EQ("en-us", take(loader->get("index.html")));
    // There is no en-us version of this page, so the lookup falls through to "en" and never
    // reaches the plain one.
    EXPECT_EQ("en about", take(loader->get("about.html")));
    // "fr" is not among the loader's locales; a path that names a locale folder itself is served
    // as written.
    EXPECT_EQ("fr", take(loader->get("locales/fr/x.html")));
    EXPECT_EQ("upper", take(loader->get("LOCALES/fr/x.html")));
    // Unlike the full chain, this loader is expected not to strip a leading slash, so
    // "/index.html" is absent although index.html exists.
    for (const char* absent : {"locales", "locales/", "locales/not_a_tag!/x.html", "/index.html"})
        EXPECT_FALSE(loader->exists(absent)) << absent;
    EXPECT_NE(nullptr, loader->getInfo("about.html"));
}

TEST(LocalizedLoader, SplitAndTags) {
    using V = std::vector<std::string>;
    EXPECT_EQ((V{"a"}), LocalizedLoader::splitFirstTwoPathComponents("a"));
    EXPECT_EQ((V{"a", "b"}), LocalizedLoader::splitFirstTwoPathComponents("a/b/c"));
    // The trailing slash leaves an empty second component, which keeps "locales/" distinct from
    // "locales".
    EXPECT_EQ((V{"locales", ""}), LocalizedLoader::splitFirstTwoPathComponents("locales/"));

    struct Explode {
        const char* tag;
        V tags;
    };
    const Explode cases[] = {{"", {}},
                             {"*", {}},
                             {"i", {}},
                             {"i-klingon", {}},
                             {"en us", {}},
                             {"de-*-ch", {"de-ch", "de"}},
                             {"x-private", {"x-private", "x"}},
                             {"zh-hant-tw", {"zh-hant-tw", "zh-hant", "zh"}}};
    for (const Explode& c : cases)
        EXPECT_EQ(c.tags, UserAgentLocaleDeriver::explodeLanguageTag(c.tag)) << c.tag;

    ObsLanguageTagValidator validator;
    for (const char* good : {"en", "zh-Hant-TW", "abcdefgh"}) EXPECT_TRUE(validator.isValid(good));
    // Nine letters exceed the limit of eight that "abcdefgh" just meets; the others fail on an
    // underscore, a leading digit, an empty last part and an empty tag.
    for (const char* bad : {"abcdefghi", "en_US", "1en", "en-", ""})
        EXPECT_FALSE(validator.isValid(bad)) << bad;
}

}  // namespace
}  // namespace webappcontent_test
