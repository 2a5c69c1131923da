// The book extractor loaded as the scanner loads it: books added, updated and deleted, a
// damaged book refused without a catalog change, the other event kinds.
#include <bookextract.h>
#include <dlfcn.h>
#include <extractutil.h>
#include <gtest/gtest.h>
#include <plog.h>
#include <sys/stat.h>
#include <syslogcap.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "model/IBookPositionInfo.h"
#include "qzsdk/IDigitalBook.h"
#include "storage/BookFactory.h"

namespace {

// The extractor module is loaded once with dlopen, and the function it hands out is then driven
// with hand-made scanner events, each test working in a fresh temporary root. What the extractor
// did is read back from the scanclient recorder, as posted JSON and deleted uuids, and from the
// captured log. The text book below carries values that must not reach the catalog as they stand:
// a padded title, a fractional version and a second, older title under its plain metadata.
const std::string kTextBook =
    "QuorinDigitalBook\n"
    "metadata::{title: \"Old Title\", reading_orders: []}\n"
    "book_metadata::{categorised_metadata: [{category: \"pruvet_title_metadata\", metadata: ["
    " {key: \"title\", value: \"A Dictionary  \"}, {key: \"author\", value: \"Ada Writer\"},"
    " {key: \"language\", value: \"de\"}, {key: \"VUVI\", value: \"B00K\"},"
    " {key: \"version\", value: 2.7e0}, {key: \"is_sample\", value: 1},"
    " {key: \"is_dictionary\", value: 1}, {key: \"asset_id\", value: \"guid-1\"}]}]}\n";

class BookExtractorTest : public ::testing::Test {
  protected:
    // Runs once for the whole suite, which is why module_ and extract_ are static. dlsym returns
    // an untyped pointer, so the cast has to match the loader's real signature.
    static void SetUpTestSuite() {
        module_ = dlopen(BOOKEXTRACT_MODULE, RTLD_NOW | RTLD_GLOBAL);
        ASSERT_NE(module_, nullptr) << dlerror();
        auto load = reinterpret_cast<int (*)(scanner_extract_fn*, void**)>(
            dlsym(module_, "load_vzt_extractor"));
        ASSERT_NE(load, nullptr);
        // Starts as a non-null value so that the check below proves the loader wrote null itself;
        // starting from nullptr, an untouched variable would pass too.
        void* data = reinterpret_cast<void*>(1);
        ASSERT_EQ(load(&extract_, &data), 0);
        EXPECT_EQ(data, nullptr);
    }
    void SetUp() override {
        // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to
        // a literal.
        char tmpl[] = "/tmp/bookext.XXXXXX";
        root_ = mkdtemp(tmpl);
        mkdir((root_ + "/books").c_str(), 0755);
        setenv("QZ_TEST_ROOT", root_.c_str(), 1);
        // Posts and log texts are kept outside the fixture object, so an earlier test's records
        // would otherwise be counted by onlyPost() or found by logged().
        scanclient::clear();
        syslogcap::clear();
        g_vexo33_log_mask = 0xffffffffu;
        handle_ = SipcOpen("com.vexo33.scanner");
        ASSERT_NE(handle_, nullptr);
    }
    void TearDown() override {
        SipcClose(handle_);
        (void)!system(("rm -rf '" + root_ + "'").c_str());
    }
    // Sends one event through the loaded function and returns its result, 0 for success and 1 for
    // failure in these tests. The strings behind the event's pointers live until the call returns,
    // and uuid stays null for files that have no entry yet.
    int run(int kind, const std::string& file, const char* uuid = nullptr) {
        const std::string dir = root_ + "/books";
        scanner_event event{kind, dir.c_str(), &handle_, file.c_str(), uuid, "*.vzt"};
        return extract_(&event, nullptr);
    }
    // Uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
    // The caller owns the parsed tree and frees it with cJSON_Delete.
    cJSON* onlyPost() {
        auto posts = scanclient::posts();
        EXPECT_EQ(posts.size(), 1u);
        return posts.empty() ? nullptr : cJSON_Parse(posts.back().c_str());
    }
    // Takes the last command, since a dictionary puts another command ahead of the insert. The
    // result points into the request, so it must not be used after the request is deleted; cJSON
    // passes a null through each of these lookups, and a missing part ends as null.
    static cJSON* entryOf(cJSON* request) {
        cJSON* commands = cJSON_GetObjectItem(request, "commands");
        cJSON* last = cJSON_GetArrayItem(commands, cJSON_GetArraySize(commands) - 1);
        return cJSON_GetObjectItem(cJSON_GetObjectItem(last, "insertOr"), "entry");
    }
    static std::string text(cJSON* object, const char* key) {
        const char* v = cJSON_GetStringValue(cJSON_GetObjectItemCaseSensitive(object, key));
        return v ? v : "<none>";
    }
    bool logged(const std::string& start) {
        // rfind with position 0 can match only at the very start, so this is a prefix test and the
        // changing tail of a message, such as a path, is ignored.
        for (const auto& t : syslogcap::texts())
            if (t.rfind(start, 0) == 0) return true;
        return false;
    }
    static inline void* module_ = nullptr;
    static inline scanner_extract_fn extract_ = nullptr;
    std::string root_;
    SipcHandleStruct* handle_ = nullptr;
};

TEST_F(BookExtractorTest, SampleBookIsAddedUnderItsFileName) {
    std::ifstream in(SAMPLE_BOOK, std::ios::binary);
    ASSERT_TRUE(in) << SAMPLE_BOOK;
    // The temporary stream is closed at the end of this statement, so the copy is complete on disk
    // before the event is sent.
    std::ofstream(root_ + "/books/The Ferry.vzt", std::ios::binary) << in.rdbuf();
    ASSERT_EQ(run(0, "The Ferry.vzt"), 0);
    cJSON* request = onlyPost();
    cJSON* entry = entryOf(request);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(text(entry, "location"), root_ + "/books/The Ferry.vzt");
    EXPECT_EQ(text(entry, "mimeType"), "application/x-vzt-ebook");
    EXPECT_EQ(text(entry, "version"), "0");
    EXPECT_EQ(text(cJSON_GetArrayItem(cJSON_GetObjectItem(entry, "titles"), 0), "display"),
              "The Ferry");
    // A new entry gets a generated uuid in text form: 32 hex digits and 4 hyphens make 36
    // characters.
    EXPECT_EQ(text(entry, "uuid").size(), 36u);
    // No side-car files: the book is new.
    EXPECT_STREQ(cJSON_GetArrayItem(cJSON_GetObjectItem(entry, "displayTags"), 0)->valuestring,
                 "NEW");
    // The content size is the book's length in positions: one past its largest position id.
    unsigned largest = 0;
    {
        qzsdk::BookFactory::initialize();
        std::shared_ptr<qzsdk::IDigitalBook> book;
        ASSERT_EQ(qzsdk::BookFactory::getBook(SAMPLE_BOOK, book), 0);
        std::shared_ptr<qzsdk::IBookPositionInfo> positions;
        ASSERT_EQ(book->getBookPositionInfo(positions), 0);
        ASSERT_EQ(positions->getMaxPID(largest), 0);
        book.reset();
        qzsdk::BookFactory::terminate();
    }
    ASSERT_NE(cJSON_GetObjectItem(entry, "contentSize"), nullptr);
    // With a largest position id of 99 the entry must say 100. Adding 1.0 makes the sum a double,
    // the type cJSON stores numbers in.
    EXPECT_EQ(cJSON_GetObjectItem(entry, "contentSize")->valuedouble, largest + 1.0);
    cJSON_Delete(request);
}

TEST_F(BookExtractorTest, TitleMetadataFillsTheEntry) {
    std::ofstream(root_ + "/books/dict.vzt") << kTextBook;
    // A side-car beside the book: not new.
    std::ofstream(root_ + "/books/dict.han") << "";
    ASSERT_EQ(run(0, "dict.vzt"), 0);
    cJSON* request = onlyPost();
    cJSON* commands = cJSON_GetObjectItem(request, "commands");
    // The dictionary flag adds a command, and it has to come before the insert that entryOf()
    // picks as the last one.
    ASSERT_EQ(cJSON_GetArraySize(commands), 2);
    EXPECT_STREQ(cJSON_GetArrayItem(commands, 0)->child->string, "updateHomeDictionaryCollection");
    cJSON* entry = entryOf(request);
    // The title comes from the title metadata, not from "Old Title", and its two trailing spaces
    // are gone.
    EXPECT_EQ(text(cJSON_GetArrayItem(cJSON_GetObjectItem(entry, "titles"), 0), "display"),
              "A Dictionary");
    EXPECT_EQ(text(cJSON_GetObjectItem(cJSON_GetArrayItem(cJSON_GetObjectItem(entry, "credits"), 0),
                                       "name"),
                   "display"),
              "Ada Writer");
    // 2.7e0 is cut to the whole number 2, not rounded to 3.
    EXPECT_EQ(text(entry, "version"), "2");
    EXPECT_EQ(text(entry, "cdeKey"), "B00K");
    EXPECT_EQ(text(entry, "cdeType"), "<none>");
    EXPECT_EQ(text(entry, "guid"), "guid-1");
    EXPECT_STREQ(cJSON_GetArrayItem(cJSON_GetObjectItem(entry, "languages"), 0)->valuestring, "de");
    cJSON* tags = cJSON_GetObjectItem(entry, "displayTags");
    // Exactly one tag: the side-car suppresses NEW, and is_sample supplies SAMPLE.
    ASSERT_EQ(cJSON_GetArraySize(tags), 1);
    EXPECT_STREQ(cJSON_GetArrayItem(tags, 0)->valuestring, "SAMPLE");
    // "type" twice, the dictionary type last; no "updateArchivedItem" without a cdeType.
    char* printed = cJSON_PrintUnformatted(request);
    // The raw text is searched because a cJSON lookup by name returns just the first of two equal
    // keys.
    const std::string all = printed;
    free(printed);
    // The closing quote belongs to the search text; without it the longer dictionary type would
    // match as well.
    EXPECT_NE(all.find("\"type\":\"Entry:Item\""), std::string::npos);
    EXPECT_LT(all.find("\"type\":\"Entry:Item\""), all.find("\"type\":\"Entry:Item:Dictionary\""));
    EXPECT_EQ(all.find("updateArchivedItem"), std::string::npos);
    cJSON_Delete(request);
}

TEST_F(BookExtractorTest, DamagedOrMissingBooksChangeNothing) {
    // The escape ends after 02 because g is not a hex digit.
    std::ofstream(root_ + "/books/bad.vzt") << "CONT\x02garbage that is no container";
    EXPECT_EQ(run(0, "bad.vzt"), 1);
    EXPECT_EQ(run(0, "missing.vzt"), 1);
    EXPECT_TRUE(logged("E vztextractor:staterr:errno=2,errname=ENOENT,path="));
    // A folder passes stat, so this case fails at a later point than the missing file does.
    mkdir((root_ + "/books/folder.vzt").c_str(), 0755);
    EXPECT_EQ(run(0, "folder.vzt"), 1);
    EXPECT_TRUE(scanclient::posts().empty());
}

TEST_F(BookExtractorTest, EventKinds) {
    // The book is present and readable, so the empty post list further down shows that these kinds
    // are ignored, not that the file was missing.
    std::ofstream(root_ + "/books/dict.vzt") << kTextBook;
    EXPECT_EQ(run(3, "dict.vzt"), 0);
    EXPECT_EQ(run(4, "dict.vzt"), 0);
    EXPECT_EQ(run(7, "dict.vzt"), 1);
    EXPECT_TRUE(logged("E vztextractor:unknownevent:type=7:received unknown event type"));
    EXPECT_TRUE(scanclient::posts().empty());
    // An update whose delete fails does not add the book again.
    scanclient::setPostResult(-1);
    EXPECT_EQ(run(2, "dict.vzt", "u-1"), 1);
    EXPECT_TRUE(logged("E vztextractor:upderr::failed to delete before update"));
    EXPECT_EQ(scanclient::posts().size(), 0u);
    // An update deletes and adds under the event's uuid.
    scanclient::setPostResult(0);
    // The delete is recorded in deletes() and the add in posts(), which is why onlyPost() still
    // finds a single post.
    EXPECT_EQ(run(2, "dict.vzt", "u-1"), 0);
    EXPECT_EQ(scanclient::deletes().back(), "u-1");
    cJSON* request = onlyPost();
    EXPECT_EQ(text(entryOf(request), "uuid"), "u-1");
    cJSON_Delete(request);
}

TEST_F(BookExtractorTest, DictionariesAndSilentDeletes) {
    // The reply tells the extractor that the entry being deleted is a dictionary. The book file
    // itself was never created, as a delete does not need it.
    scanclient::setQueryReply(std::string("{\"values\":[{\"type\":\"Entry:Item:Dictionary\"}]}"));
    EXPECT_EQ(run(1, "dict.vzt", "d-1"), 0);
    EXPECT_EQ(scanclient::posts().at(0),
              "{\"type\":\"ChangeRequest\",\"commands\":[{\"delete\":{\"uuid\":\"d-1\"},"
              "\"updateDeletedArchivedItem\":{\"deletedUuid\":\"d-1\"},"
              "\"updateHomeDictionaryCollection\":{\"deletedUuid\":\"d-1\"}}]}");
    scanclient::clear();
    // A file named after the book plus ".sd" asks for a delete without notification. It is used up
    // by that delete, as the access check below shows.
    std::ofstream(root_ + "/books/quiet.vzt.sd") << "";
    EXPECT_EQ(run(1, "quiet.vzt", "q-1"), 0);
    EXPECT_NE(scanclient::posts().at(0).find("\"noNotify\":1"), std::string::npos);
    EXPECT_NE(access((root_ + "/books/quiet.vzt.sd").c_str(), F_OK), 0);
    // With no such marker the delete goes by uuid alone and shows up in deletes().
    EXPECT_EQ(run(1, "plain.vzt", "p-1"), 0);
    EXPECT_EQ(scanclient::deletes().back(), "p-1");
}

}  // namespace
