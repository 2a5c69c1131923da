// Tests of file paths: splitting, normalising, joining and copies.
#include <gtest/gtest.h>

#include "fs/FilePath.h"

using pndk::fs::FilePath;

namespace {

// Checks path handling on text alone, with no file system involved. Two tables drive most of it:
// one row per path with each of its expected parts and its normalised form, and one row per join
// with the joined text before and after normalising. The separate tests after them cover what a
// table cannot show, namely that parsed parts are dropped when the text changes and that copies do
// not affect each other.
struct PathCase {
    const char* path;
    const char* fullPath;
    const char* directoryPath;
    const char* fileName;
    const char* fileBaseName;
    const char* extension;
    bool absolute;
    const char* resolved;
};

// The full path folds repeated slashes while the normalised form keeps empty components, so "a//b"
// gives "a/b" in one and "a//b" in the other. "/" is its own file name, but "//" has a second,
// empty component and so an empty name. In "..." the search for a dot starts at the second
// character, which gives the base "." and the extension "..".
const PathCase kPathCases[] = {
    {"", "", "", "", "", "", false, "."},
    {"/", "/", "/", "/", "/", "", true, "/"},
    {"//", "/", "/", "", "", "", true, "/"},
    {"///", "/", "/", "", "", "", true, "//"},
    {"a", "a", "", "a", "a", "", false, "a"},
    {"a/", "a", "", "a", "a", "", false, "a"},
    {"/a", "/a", "/", "a", "a", "", true, "/a"},
    {"a/b/c", "a/b/c", "a/b/", "c", "c", "", false, "a/b/c"},
    {"/usr/lib/libx.so.1", "/usr/lib/libx.so.1", "/usr/lib/", "libx.so.1", "libx", ".so.1", true,
     "/usr/lib/libx.so.1"},
    {"a//b", "a/b", "a/", "b", "b", "", false, "a//b"},
    {"a/b/", "a/b", "a/", "b", "b", "", false, "a/b"},
    {"C:", "C:/", "C:/", "C:/", "C:/", "", true, "C:/"},
    {"C:/x", "C:/x", "C:/", "x", "x", "", true, "C:/x"},
    {"C:x", "C:x", "", "C:x", "C:x", "", false, "C:x"},
    {".", ".", "", ".", ".", "", false, "."},
    {"..", "..", "", "..", "..", "", false, ".."},
    {"...", "...", "", "...", ".", "..", false, "..."},
    {".bashrc", ".bashrc", "", ".bashrc", ".bashrc", "", false, ".bashrc"},
    {"a.", "a.", "", "a.", "a", ".", false, "a."},
    {"archive.tar.gz", "archive.tar.gz", "", "archive.tar.gz", "archive", ".tar.gz", false,
     "archive.tar.gz"},
    {"dir.d/file", "dir.d/file", "dir.d/", "file", "file", "", false, "dir.d/file"},
    {"/.", "/.", "/", ".", ".", "", true, "/"},
    {"./a", "./a", "./", "a", "a", "", false, "a"},
    {"a/./b/../c", "a/./b/../c", "a/./b/../", "c", "c", "", false, "a/c"},
    {"../a", "../a", "../", "a", "a", "", false, "../a"},
    {"/a/../..", "/a/../..", "/a/../", "..", "..", "", true, "/.."},
    {"a/../..", "a/../..", "a/../", "..", "..", "", false, ".."},
    {"a//..", "a/..", "a/", "..", "..", "", false, "a"},
    // Normalising never turns a relative path into an absolute one.
    {".//x", "./x", "./", "x", "x", "", false, "x"},
    {"a/..//b", "a/../b", "a/../", "b", "b", "", false, "b"},
    {"x/../C:/y", "x/../C:/y", "x/../C:/", "y", "y", "", false, "./C:/y"},
    {"back\\slash/x", "back\\slash/x", "back\\slash/", "x", "x", "", false, "back\\slash/x"},
};

// The test framework finds this by argument-dependent lookup, so it must stay in the namespace of
// PathCase; without it a failing row would be printed as raw bytes.
void PrintTo(const PathCase& c, std::ostream* os) {
    *os << '"' << c.path << '"';
}

class FilePathParts : public testing::TestWithParam<PathCase> {};

TEST_P(FilePathParts, SplitsAndNormalises) {
    const PathCase& c = GetParam();
    SCOPED_TRACE(std::string("path \"") + c.path + "\"");
    const FilePath path{std::string(c.path)};
    // The text must come back exactly as given; folding and added slashes belong to the parsed
    // parts.
    EXPECT_EQ(path.Path(), c.path);
    EXPECT_EQ(path.FullPath(), c.fullPath);
    EXPECT_EQ(path.DirectoryPath(), c.directoryPath);
    EXPECT_EQ(path.FileName(), c.fileName);
    EXPECT_EQ(path.FileBaseName(), c.fileBaseName);
    EXPECT_EQ(path.Extension(), c.extension);
    EXPECT_EQ(path.IsAbsolute(), c.absolute);
    EXPECT_EQ(path.IsRelative(), !c.absolute);
    EXPECT_EQ(path.Resolved(), c.resolved);
    EXPECT_EQ(path.DriveLetter(), "");
    EXPECT_EQ(path.IsEmpty(), std::string(c.path).empty());
}

// Test names may hold only letters, digits and underscores and must be unique, which the paths
// themselves are not fit for, so rows are named by index.
std::string rowName(const testing::TestParamInfo<PathCase>& info) {
    return "Row" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Table, FilePathParts, testing::ValuesIn(kPathCases), rowName);

struct JoinCase {
    const char* base;
    const char* relative;
    const char* joined;
    const char* resolved;
};

// A separator is added only when the base does not end in one, so "a" and "a/" both give "a/b".
// Joining "" onto "a" gives "a/", which normalises back to "a". An absolute right side, "C:/y"
// included, drops the base.
const JoinCase kJoinCases[] = {
    {"a", "b", "a/b", "a/b"},        {"a/", "b", "a/b", "a/b"}, {"a", "", "a/", "a"},
    {"", "x", "/x", "/x"},           {"a", "/x", "/x", "/x"},   {"a", "C:/y", "C:/y", "C:/y"},
    {"/a/b", "..", "/a/b/..", "/a"}, {"/", "..", "/..", "/.."},
};

void PrintTo(const JoinCase& c, std::ostream* os) {
    *os << '"' << c.base << "\" + \"" << c.relative << '"';
}

class FilePathJoin : public testing::TestWithParam<JoinCase> {};

TEST_P(FilePathJoin, JoinsWithOneSeparatorWithoutNormalising) {
    const JoinCase& c = GetParam();
    SCOPED_TRACE(std::string("base \"") + c.base + "\" relative \"" + c.relative + "\"");
    const FilePath base{std::string(c.base)};
    const FilePath byString = base.Resolve(std::string(c.relative));
    // The string and path overloads must agree, so each row goes through both.
    const FilePath byPath = base.Resolve(FilePath(std::string(c.relative)));
    EXPECT_EQ(byString.Path(), c.joined);
    EXPECT_EQ(byPath.Path(), c.joined);
    EXPECT_EQ(byString.Resolved(), c.resolved);
}

INSTANTIATE_TEST_SUITE_P(Table, FilePathJoin, testing::ValuesIn(kJoinCases),
                         [](const testing::TestParamInfo<JoinCase>& info) {
                             return "Row" + std::to_string(info.index);
                         });

TEST(FilePath, EndingSeparatorLooksAtTheLastCharacterOnly) {
    EXPECT_FALSE(FilePath().EndingSeparator());
    EXPECT_TRUE(FilePath("/").EndingSeparator());
    EXPECT_TRUE(FilePath("a//").EndingSeparator());
    EXPECT_FALSE(FilePath("a/b").EndingSeparator());
}

TEST(FilePath, ChangingThePathParsesAgain) {
    FilePath path("/usr/lib/libx.so");
    // Reading a part first fills the cache; without that, the checks after SetPath could not catch
    // stale parts.
    ASSERT_EQ(path.FileName(), "libx.so");
    path.SetPath("doc.txt");
    EXPECT_EQ(path.FileName(), "doc.txt");
    EXPECT_EQ(path.DirectoryPath(), "");
    EXPECT_FALSE(path.IsAbsolute());

    FilePath other("/etc/hosts");
    // Also parses before the assignment, so an absolute flag left over from "/etc/hosts" would
    // show in the next check.
    ASSERT_TRUE(other.IsAbsolute());
    other = FilePath("rel/name.ext");
    EXPECT_FALSE(other.IsAbsolute());
    EXPECT_EQ(other.Extension(), ".ext");
    EXPECT_EQ(other.DirectoryPath(), "rel/");
}

TEST(FilePath, CopiesAreIndependent) {
    const FilePath original("/a/b.c");
    // Makes the original parse before it is copied, so the copy starts with filled parts that
    // SetPath must then drop without touching the original's.
    ASSERT_EQ(original.Extension(), ".c");
    FilePath copy(original);
    copy.SetPath("x");
    EXPECT_EQ(original.FullPath(), "/a/b.c");
    EXPECT_EQ(copy.FullPath(), "x");
}

TEST(FilePath, AbsoluteArgumentToResolveKeepsItsParts) {
    const FilePath absolute("/x/y.z");
    // The argument is parsed before it is returned by copy, so the joined path must give right
    // parts from a copied cache.
    ASSERT_EQ(absolute.FileBaseName(), "y");
    const FilePath joined = FilePath("base").Resolve(absolute);
    EXPECT_EQ(joined.Path(), "/x/y.z");
    EXPECT_EQ(joined.Extension(), ".z");
}

}  // namespace
