// Version information of fragments and its check against the client's registry.
#include <gtest/gtest.h>

#include <map>

#include "FragmentIon.h"
#include "RecordingHandler.h"
#include "TestBook.h"
#include "fragments/VersionInfoReader.h"

namespace {

using fragtest::TestBook;
using qzsdk::qzSymbol;

// A provider backed by a map that tests fill and clear directly. A type without an entry gives 13
// and leaves the output pointer as it was, which is how a test plays a client that knows nothing
// of a fragment type.
class Registry : public qzsdk::IVersionInfoProvider {
  public:
    int getVersionInfo(qzsdk::SymbolID type,
                       std::shared_ptr<qzsdk::IVersionInfo>& out) const override {
        auto it = entries.find(type);
        if (it == entries.end()) return 13;
        out = it->second;
        return 0;
    }
    std::map<qzsdk::SymbolID, std::shared_ptr<qzsdk::IVersionInfo>> entries;
};

struct VersionInfoRead {
    int result;
    std::shared_ptr<qzsdk::VersionInfo> info;
};

// The type is fixed to anchor, so a registry entry affects these reads only under that symbol. The
// parser has to stand on the struct before readVersionInfo is called.
VersionInfoRead readInfo(TestBook& book, std::string const& ion, bool binary = false) {
    auto stream = binary ? fragtest::binaryFragment(book.storage(), ion) : fragtest::textFragment(ion);
    qzsdk::StreamParser parser(&book, stream, false, nullptr);
    VersionInfoRead read{-1, nullptr};
    EXPECT_EQ(parser.next(), 0);
    read.result = qzsdk::readVersionInfo(&book, qzSymbol("anchor"), parser, read.info);
    return read;
}

TEST(VersionInfo, ReadsVersionAndLists) {
    for (bool binary : {false, true}) {
        TestBook book;
        VersionInfoRead read =
            readInfo(book,
                     "{version: {major_version: 2, minor_version: 1}, "
                     "include: [{major_version: 3}, 5], exclude: [{major_version: 1.9e0}], "
                     "other: [1]}",
                     binary);
        EXPECT_EQ(read.result, 0);
        ASSERT_TRUE(read.info);
        EXPECT_EQ(read.info->getVersion()->getMajorVersion(), 2);
        EXPECT_EQ(read.info->getVersion()->getMinorVersion(), 1);
        // The bare 5 in the include list is no version struct and is skipped, leaving one entry;
        // its absent minor version reads as -1.
        ASSERT_EQ(read.info->getIncludedVersions().size(), 1u);
        EXPECT_EQ(read.info->getIncludedVersions()[0]->getMinorVersion(), -1);
        ASSERT_EQ(read.info->getExcludedVersions().size(), 1u);
        // A float is cut to its whole part, not rounded: 1.9 gives 1.
        EXPECT_EQ(read.info->getExcludedVersions()[0]->getMajorVersion(), 1);
    }
}

TEST(VersionInfo, IntegerVersionIsIgnored) {
    TestBook book;
    VersionInfoRead read = readInfo(book, "{version: 3}");
    // A plain number is not taken as a major version, so the value stays at -1, meaning not given.
    EXPECT_EQ(read.info->getVersion()->getMajorVersion(), -1);
}

TEST(VersionInfo, CheckedAgainstTheRegistry) {
    TestBook book;
    auto registry = std::make_shared<Registry>();
    registry->entries[qzSymbol("anchor")] =
        std::make_shared<qzsdk::VersionInfo>(std::make_shared<qzsdk::Version>(1, 0));
    // The book and the test share this registry, so the clear() further down changes what the book
    // sees.
    book.setVersionInfoProvider(registry);
    EXPECT_EQ(readInfo(book, "{version: {major_version: 1, minor_version: 0}}").result, 0);
    // Version 7.0 is refused while the registry holds 1.0 for anchor.
    EXPECT_NE(readInfo(book, "{version: {major_version: 7, minor_version: 0}}").result, 0);

    // Without an entry the provider returns 13, and the same 7.0 now passes: an unknown type is
    // not a mismatch.
    registry->entries.clear();
    EXPECT_EQ(readInfo(book, "{version: {major_version: 7, minor_version: 0}}").result, 0);
}

}  // namespace
