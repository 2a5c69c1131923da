// Property files: escapes, pairs and the files of a directory.
#include <gtest/gtest.h>

#include <fstream>

#include "chrome_env.h"
#include "property_files.h"

namespace {

using fluvan::decodePropertyEscapes;
using fluvan::parsePropertyText;

TEST(PropertyFiles, EscapesDecodeToUtf8) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"a=\\u00e9", "a=\xC3\xA9"}, {"\\u20ac", "\xE2\x82\xAC"}, {"\\u0041x", "Ax"},
        {"x\\u12", "x\\u12"},        {"\\uZZZZ", "\\uZZZZ"},      {"\\u0000a", "a"},
    };
    for (const auto& c : cases) EXPECT_EQ(decodePropertyEscapes(c.in), c.out) << c.in;
}

TEST(PropertyFiles, LinesSplitAtTheFirstEquals) {
    // Three lines give two pairs: "b=x=y" splits into "b" and "x=y", and "c", which has no equals
    // sign, gives none.
    auto pairs = parsePropertyText(decodePropertyEscapes("a=\\u00e9\nb=x=y\nc\n"));
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0], std::make_pair(std::string("a"), std::string("\xC3\xA9")));
    EXPECT_EQ(pairs[1], std::make_pair(std::string("b"), std::string("x=y")));
}

TEST(PropertyFiles, DirectoryKeepsRegularNonEmptyFiles) {
    std::string dir = chrometest::testRoot() + "/props";
    ASSERT_EQ(system(("mkdir -p '" + dir + "/sub'").c_str()), 0);
    std::ofstream(dir + "/one.properties") << "k=v\n";
    // The temporary stream writes nothing and closes at once, which leaves a file of zero bytes;
    // it and the directory "sub" must not be counted below.
    std::ofstream(dir + "/empty.properties");
    auto files = fluvan::readPropertyFilesFromDir(dir.c_str());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0][0].second, "v");
    EXPECT_TRUE(fluvan::readPropertyFilesFromDir((dir + "/missing").c_str()).empty());
}

}  // namespace
