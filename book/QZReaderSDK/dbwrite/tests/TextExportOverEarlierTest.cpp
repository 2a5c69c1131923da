// A text export with its media into a folder that holds an earlier export of the book: killed
// at any of its changes, or failing to write a media file, it leaves every file the folder's
// book file names whole, and a new export then succeeds whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/filesystem.hpp>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../../export/tests/support/WholeBook.h"
#include "TestKillPoints.h"
#include "qzsdk/IDigitalBook.h"
#include "storage/BookFactory.h"

namespace {

using namespace qzsdk;
namespace fs = boost::filesystem;

// Every file under a folder: path relative to it -> bytes.
using FolderFiles = std::map<std::string, std::string>;

std::string exportedFileBytes(fs::path const& file) {
    std::ifstream in(file.string(), std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
}

FolderFiles filesUnder(fs::path const& folder) {
    FolderFiles files;
    boost::system::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        if (!fs::is_regular_file(it->path())) continue;
        std::string const relative = it->path().lexically_relative(folder).string();
        files[relative] = exportedFileBytes(it->path());
    }
    return files;
}

// The media files a book file names ("resource/<file>"), each once.
std::vector<std::string> namedMedia(std::string const& bookFile) {
    std::vector<std::string> names;
    std::regex const named("\"(resource/[^\"]+)\"");
    for (std::sregex_iterator it(bookFile.begin(), bookFile.end(), named), end; it != end; ++it) {
        std::string const name = (*it)[1].str();
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    return names;
}

constexpr char kBookFile[] = "book.txt";

// A file's bytes as exports of one book compare: the book file less the ids each export makes
// afresh for the objects it writes.
std::string comparableBytes(std::string const& name, std::string const& bytes) {
    if (name != kBookFile) return bytes;
    static std::regex const freshId(
        "'[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}'");
    return std::regex_replace(bytes, freshId, "'<id>'");
}

// Whether the file holds its bytes of one of the exports.
bool holdsOneOf(FolderFiles const& now, std::string const& name,
                std::vector<FolderFiles const*> const& exports) {
    auto const found = now.find(name);
    if (found == now.end()) return false;
    std::string const bytes = comparableBytes(name, found->second);
    for (FolderFiles const* made : exports) {
        auto const its = made->find(name);
        if (its != made->end() && comparableBytes(name, its->second) == bytes) return true;
    }
    return false;
}

std::string describeFile(FolderFiles const& now, std::string const& name,
                         FolderFiles const& expected) {
    auto const found = now.find(name);
    std::size_t const want = expected.count(name) ? expected.at(name).size() : 0;
    if (found == now.end()) return name + " missing";
    return name + " holds " + std::to_string(found->second.size()) + " bytes, not its " +
           std::to_string(want);
}

std::string oneALine(std::vector<std::string> const& texts) {
    std::string joined;
    for (std::string const& text : texts) joined += text + "\n";
    return joined;
}

class TextExportOverEarlier : public ::testing::Test {
  protected:
    // The book and its earlier export are made in children, as every export after them: this
    // process runs no thread of the book's, and each export's process draws its own names.
    void SetUp() override {
        int const made = testkill::runInChild([this] {
            BookFactory::initialize();
            std::shared_ptr<IDigitalBook> source;
            int rc = exporttest::openWholeBook(sourceDir_, source);
            if (rc == 0) rc = exporttest::exportToDatabaseBook(*source, bookFolder().string());
            return rc;
        });
        ASSERT_EQ(made, 0);
        ASSERT_EQ(testkill::runInChild([this] { return exportWithMedia(); }), 0);
        earlier_ = filesUnder(out());
        ASSERT_GE(namedMedia(earlier_[kBookFile]).size(), 4u) << earlier_[kBookFile];
    }

    fs::path bookFolder() const { return fs::path(storeDir_.path()) / "book"; }
    fs::path out() const { return fs::path(outDir_.path()); }

    // The book opened in this process and exported with its media into out().
    int exportWithMedia() {
        if (int rc = openBook(); rc != 0) return rc;
        return book_->exportCanonical((out() / kBookFile).string().c_str(), 1);
    }
    int openBook() { return BookFactory::getBook(bookFolder().string().c_str(), book_); }

    // Puts the earlier export back as the folder's only content.
    void restoreEarlier() {
        fs::remove_all(out());
        for (auto const& [name, bytes] : earlier_) outDir_.write(name, bytes);
    }

    // What in the folder is not whole: the book file unless it holds one export's bytes, and
    // every file it names unless it holds that file's bytes of one of the exports.
    std::string tornIn(std::vector<FolderFiles const*> const& exports) const {
        FolderFiles const now = filesUnder(out());
        FolderFiles const& last = *exports.back();
        if (!holdsOneOf(now, kBookFile, exports)) return describeFile(now, kBookFile, last);
        std::string torn;
        for (std::string const& name : namedMedia(now.at(kBookFile))) {
            if (!holdsOneOf(now, name, exports)) torn += describeFile(now, name, last) + "; ";
        }
        return torn;
    }

    exporttest::TempDir sourceDir_, storeDir_, outDir_;
    std::shared_ptr<IDigitalBook> book_;
    FolderFiles earlier_;
};

// The second export runs in a child killed as it begins each of its changes to the files in
// turn, then at 20 seeded ones: after each kill every file the folder's book file names holds
// the earlier export's bytes or the new one's, whole, and a new export then succeeds whole.
TEST_F(TextExportOverEarlier, AnExportKilledAtAnyChangeLeavesEveryNamedFileWhole) {
    auto prepare = [this] { return openBook(); };
    auto work = [this] { return book_->exportCanonical((out() / kBookFile).string().c_str(), 1); };
    restoreEarlier();
    testkill::KilledRun const uncut = testkill::runKilledAtChange(prepare, work, 0);
    ASSERT_EQ(uncut.problem, "");
    ASSERT_EQ(uncut.exitCode, 0);
    FolderFiles const whole = filesUnder(out());
    ASSERT_EQ(tornIn({&whole}), "");

    std::vector<int> points = testkill::everyChange(uncut.changes);
    for (int killAt : testkill::seededKillPoints(20260105, 20, uncut.changes))
        points.push_back(killAt);
    std::vector<std::string> torn, failedAfter;
    std::string const problem = testkill::checkEachCut(
        [&] {
            restoreEarlier();
            return prepare();
        },
        work, points, uncut.changes,
        [&](std::string const& where) {
            if (std::string const left = tornIn({&earlier_, &whole}); !left.empty())
                torn.push_back(where + ": " + left);
            int const again = testkill::runInChild([this] { return exportWithMedia(); });
            std::string const after = tornIn({&whole});
            if (again != 0 || !after.empty())
                failedAfter.push_back(where + ": the next export answered " +
                                      std::to_string(again) + " " + after);
        });
    ASSERT_EQ(problem, "");
    EXPECT_TRUE(torn.empty()) << torn.size() << " of " << points.size()
                              << " kills left a named file torn:\n"
                              << oneALine(torn);
    EXPECT_TRUE(failedAfter.empty())
        << failedAfter.size() << " of " << points.size() << " next exports not whole:\n"
        << oneALine(failedAfter);
}

// A file of the export that cannot be written whole fails the export and leaves the folder as
// the earlier export left it: every file whole, no scratch file beside them. Its files may not
// grow past a limit, as on a full disk: 8 bytes stops the first media file; a byte less than the
// earlier book file stops only the book file, whose last bytes go out as its file closes.
TEST_F(TextExportOverEarlier, AnExportThatCannotWriteAFileWholeLeavesTheEarlierExport) {
    std::size_t largestMedia = 0;
    for (auto const& [name, bytes] : earlier_)
        if (name != kBookFile) largestMedia = std::max(largestMedia, bytes.size());
    std::size_t const bookSize = earlier_[kBookFile].size();
    ASSERT_LT(largestMedia + 1, bookSize);
    struct Case {
        char const* what;
        rlim_t limit;
        int answer;  // a copy that failed, a writer that failed
    };
    for (Case const& c : {Case{"a media file", 8, 12}, Case{"the book file", bookSize - 1, 20}}) {
        SCOPED_TRACE(c.what);
        restoreEarlier();
        int const rc = testkill::runUnderFileSizeLimit(c.limit, [this] { return exportWithMedia(); });
        EXPECT_EQ(rc, c.answer);
        FolderFiles const now = filesUnder(out());
        for (auto const& [name, bytes] : earlier_) {
            EXPECT_TRUE(holdsOneOf(now, name, {&earlier_})) << describeFile(now, name, earlier_);
        }
        for (auto const& [name, bytes] : now) {
            EXPECT_EQ(earlier_.count(name), 1u) << name << " left beside the earlier export";
        }
    }
}

// Control: the export over the earlier one, uncut, answers 0 and leaves the folder whole.
TEST_F(TextExportOverEarlier, AnUncutExportOverTheEarlierOneIsWhole) {
    ASSERT_EQ(testkill::runInChild([this] { return exportWithMedia(); }), 0);
    EXPECT_EQ(tornIn({&earlier_}), "");
    EXPECT_EQ(filesUnder(out()).size(), earlier_.size());
}

}  // namespace
