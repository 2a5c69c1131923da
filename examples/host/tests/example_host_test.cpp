// The example host run as a user runs it, on the sample book and on a damaged copy of it: its
// exit status, what it prints and the pages it writes.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <regex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "ContainerPacker.h"
#include "SampleBook.h"
#include "qzsdk/SymbolIDs.h"
#include "storage/BookFactory.h"

namespace {

namespace fs = std::filesystem;

// Each entity lies after the one packed before it: a head of this many bytes, then its payload.
constexpr std::uint64_t kEntityHeadBytes = 10;

// Gives the first entities of the two types each other's byte ranges in the index, through the
// packer's overrides of what the index says; false when the book has no entity of a type.
bool swapRanges(storagetest::ContainerSpec& spec, std::uint32_t first, std::uint32_t second) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
    std::uint64_t at = 0;
    for (const auto& entity : spec.entities) {
        ranges.emplace_back(at, kEntityHeadBytes + entity.payload.size());
        at += ranges.back().second;
    }
    const std::uint32_t types[2] = {first, second};
    std::size_t swapped[2];
    for (int i = 0; i < 2; ++i) {
        std::size_t n = 0;
        while (n < spec.entities.size() && spec.entities[n].type != types[i]) ++n;
        if (n == spec.entities.size()) {
            ADD_FAILURE() << "the sample book has no entity of type " << types[i];
            return false;
        }
        swapped[i] = n;
    }
    for (int i = 0; i < 2; ++i) {
        storagetest::PackedEntity& entity = spec.entities[swapped[i]];
        std::tie(entity.indexOffset, entity.indexLength) = ranges[swapped[1 - i]];
    }
    return true;
}

// The sample book as its writer packs it, with the byte ranges of the first entities of the two
// types swapped in its index unless they are 0; empty when they cannot be.
storagetest::Bytes packSampleBook(const qzsdk::SymbolID (&swapped)[2]) {
    qzsdk::BookFactory::initialize();
    storagetest::ContainerSpec spec = example::sampleBook();
    const bool made = swapped[0] == 0 || swapRanges(spec, swapped[0], swapped[1]);
    storagetest::Bytes bytes = made ? storagetest::packContainer(spec) : storagetest::Bytes{};
    qzsdk::BookFactory::terminate();
    return bytes;
}

struct HostRun {
    int exitCode = -1;
    std::string output;
};

// Runs the host on the book with its standard output and error together.
HostRun runHost(const std::string& book) {
    const std::string command = "'" EXAMPLE_HOST "' '" + book + "' 2>&1";
    HostRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        run.output.append(buffer, n);
    }
    const int status = pclose(pipe);
    if (status != -1 && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    return run;
}

// The page counts the host printed, one for each page size.
std::vector<int> pagesWritten(const std::string& output) {
    static const std::regex written(R"(\n  (\d+) page\(s\) written\n)");
    std::vector<int> counts;
    for (auto it = std::sregex_iterator(output.begin(), output.end(), written);
         it != std::sregex_iterator(); ++it) {
        counts.push_back(std::stoi((*it)[1].str()));
    }
    return counts;
}

bool isPng(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string head(8, '\0');
    return in.read(head.data(), 8) && head == "\x89PNG\r\n\x1a\n";
}

// The folders of the page sizes the host writes.
const char* const kPageFolders[] = {"600x800", "1072x1448"};

struct BookCase {
    const char* name;
    // The entity types whose index entries swap their byte ranges; none for the sample book.
    qzsdk::SymbolID swapped[2];
    bool succeeds;
    // A line the host prints.
    const char* printed;
};

void PrintTo(const BookCase& book, std::ostream* out) { *out << book.name; }

class ExampleHostBook : public ::testing::TestWithParam<BookCase> {
  protected:
    void SetUp() override {
        char folder[] = "/tmp/example_host_test_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        folder_ = folder;
    }
    void TearDown() override {
        std::error_code ignored;
        if (!folder_.empty()) fs::remove_all(folder_, ignored);
    }

    std::string folder_;
};

TEST_P(ExampleHostBook, ExitsAsItsPagesWere) {
    const BookCase& book = GetParam();
    const storagetest::Bytes packed = packSampleBook(book.swapped);
    ASSERT_FALSE(packed.empty());
    const std::string path = folder_ + "/book.cont";
    ASSERT_TRUE(storagetest::writeFile(path, packed));
    // Pages left by an earlier run must not count for this one.
    for (const char* size : kPageFolders) fs::remove_all(fs::path(EXAMPLE_HOST_PAGES) / size);

    const HostRun run = runHost(path);
    const std::vector<int> counts = pagesWritten(run.output);

    EXPECT_NE(run.output.find(book.printed), std::string::npos) << run.output;
    ASSERT_EQ(counts.size(), std::size(kPageFolders)) << run.output;
    for (std::size_t s = 0; s < counts.size(); ++s) {
        const fs::path folder = fs::path(EXAMPLE_HOST_PAGES) / kPageFolders[s];
        if (book.succeeds) {
            EXPECT_GT(counts[s], 0) << folder;
        } else {
            EXPECT_EQ(counts[s], 0) << folder;
            EXPECT_FALSE(fs::exists(folder / "page-001.png")) << folder;
        }
        for (int page = 1; page <= counts[s]; ++page) {
            char name[32];
            std::snprintf(name, sizeof name, "page-%03d.png", page);
            EXPECT_TRUE(isPng(folder / name)) << (folder / name);
        }
    }
    // A failure is the host's own exit, not a signal (-1 here).
    if (book.succeeds) {
        EXPECT_EQ(run.exitCode, 0) << run.output;
    } else {
        EXPECT_GT(run.exitCode, 0) << run.output;
    }
}

const BookCase kBooks[] = {
    {"Sample", {0, 0}, true, "page(s) written"},
    {"MetadataAndPositionMapSwapped",
     {qzsdk::qzSymbol("metadata"), qzsdk::qzSymbol("position_map")},
     false,
     "the pagination laid out no page of the book"},
};

INSTANTIATE_TEST_SUITE_P(Books, ExampleHostBook, ::testing::ValuesIn(kBooks),
                         [](const ::testing::TestParamInfo<BookCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
