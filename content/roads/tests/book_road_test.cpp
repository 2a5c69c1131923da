// Books travel the whole road: the scanner's event, the extractor plug-in, the scanner's posting
// library over loopback HTTP, the catalog's endpoint and worker script, the database under the
// "icu" collation with sort-friendly titles, and the "updated" notice on the bus; then they are
// found by queries, deleted, and their archived items come back.
#include <cjson/cJSON.h>
#include <contentcatalog.h>
#include <dlfcn.h>
#include <extractutil.h>
#include <gtest/gtest.h>
#include <plog.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

#include "ContainerPacker.h"
#include "FragmentIon.h"
#include "SampleBook.h"
#include "TestWait.h"
#include "catalog_fixture.h"
#include "catalog_host.h"
#include "qzsdk/SymbolIDs.h"
#include "storage/BookFactory.h"

// The book and compact e-book plug-ins each define the log mask word of the libraries they link,
// as a scanner that loads both expects; the second definition is an interposed copy of the first,
// not a fault of this program.
extern "C" const char* __asan_default_options() {
    return "detect_odr_violation=0";
}

namespace {

const std::string kToken = "road-token-0123456789";
const char* const kCatalogUri = "http://127.0.0.1:9101/query";
const char* const kCover = "/mnt/us/system/thumbnails/thumbnail_B0ROAD_EBOK_portrait.jpg";

struct JsonDelete {
    void operator()(cJSON* json) const { cJSON_Delete(json); }
};
using Json = std::unique_ptr<cJSON, JsonDelete>;

// "updated" notices of the catalog as a listener on the bus counts them.
struct Notices {
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;
};
Notices g_notices;

void onUpdated(SipcHandleStruct*, const char*, SipcEventHandleStruct*, void*) {
    std::lock_guard<std::mutex> lock(g_notices.mutex);
    ++g_notices.count;
    g_notices.changed.notify_all();
}

int noticesSoFar() {
    std::lock_guard<std::mutex> lock(g_notices.mutex);
    return g_notices.count;
}

bool noticeAfter(int before) {
    std::unique_lock<std::mutex> lock(g_notices.mutex);
    return testwait::on(g_notices.changed, lock, [&] { return g_notices.count > before; });
}

// The cover-art service answers every book with one cover; the account is registered.
SipcStatus downloadCover(SipcHandleStruct*, const char*, SipcHasharrayHandleStruct*,
                         SipcHasharrayHandleStruct* output, void*) {
    int index = 0;
    SipcHasharrayAddHash(output, &index);
    SipcHasharrayPutString(output, index, "coverArtPath", kCover);
    return 0;
}

SipcStatus registered(SipcHandleStruct*, const char*, int* value, void*) {
    *value = 1;
    return 0;
}

// A book of the container format: the sample book with title metadata and the given key.
void writeContainerBook(const std::string& path, const std::string& cdeKey) {
    storagetest::ContainerSpec spec = example::sampleBook();
    auto numbering = [](std::string const& name) -> qzsdk::SymbolID {
        for (std::size_t i = 0; i < qzsdk::kQZSymbolCount; ++i)
            if (qzsdk::kQZSymbolNames[i] == name)
                return qzsdk::kFirstQZSymbol + static_cast<qzsdk::SymbolID>(i);
        return 0;
    };
    const std::string ion =
        "{categorised_metadata: [{category: \"pruvet_title_metadata\", metadata: ["
        "{key: \"title\", value: \"The Ferry at Dawn\"}, {key: \"author\", value: \"Ada Writer\"},"
        "{key: \"language\", value: \"en\"}, {key: \"VUVI\", value: \"" +
        cdeKey +
        "\"},"
        "{key: \"cde_content_type\", value: \"EBOK\"}]}]}";
    storagetest::PackedEntity metadata;
    metadata.id = qzsdk::qzSymbol("book_metadata");
    metadata.type = qzsdk::qzSymbol("book_metadata");
    metadata.payload = storagetest::writePayload(
        [&](ionsdk::IonWriter& writer) { return fragtest::copyText(ion, numbering, writer); });
    ASSERT_FALSE(metadata.payload.empty());
    spec.entities.push_back(metadata);
    const storagetest::Bytes bytes = storagetest::packContainer(spec);
    ASSERT_FALSE(bytes.empty());
    ASSERT_TRUE(storagetest::writeFile(path, bytes));
}

scanner_extract_fn loadExtractor(const char* module, const char* entry) {
    // Lazily, as the scanned-book plug-in's reader comes only when its entry point loads it.
    void* library = dlopen(module, RTLD_LAZY | RTLD_LOCAL);
    EXPECT_NE(library, nullptr) << dlerror();
    auto load = library
                    ? reinterpret_cast<int (*)(scanner_extract_fn*, void**)>(dlsym(library, entry))
                    : nullptr;
    scanner_extract_fn extract = nullptr;
    void* data = nullptr;
    if (load && load(&extract, &data) != 0) extract = nullptr;
    return extract;
}

// Points link at target, replacing what an earlier run left there.
bool relink(const std::string& target, const std::string& link) {
    unlink(link.c_str());
    return symlink(target.c_str(), link.c_str()) == 0;
}

class BookRoadTest : public ::testing::Test {
  protected:
    // The catalog keeps its bus name, port and root for the life of the process: it starts in
    // the first run of the suite and serves every later one, whose books carry keys of their own.
    static void SetUpTestSuite() {
        ++run_;
        if (run_ == 1) startServices();
        qzsdk::BookFactory::initialize();
    }
    static void TearDownTestSuite() { qzsdk::BookFactory::terminate(); }
    void SetUp() override {
        ASSERT_NE(context_, nullptr);
        scanclient::useCatalog();
    }
    static void startServices() {
        root_ = ccattest::makeDeviceRoot(kToken);
        ccattest::removeRootAtExit(root_);
        // The titles' sort rule drops a leading article.
        ccattest::writeFile(root_ + "/usr/share/ccat/resources/locales/titleformat.json",
                            R"({"search":"^(the|a|an)\\s+","replace":""})");
        for (const char* dir : {"/books", "/usr/java/lib"}) ccattest::makeDirs(root_ + dir);
        const std::string port = std::to_string(ccattest::freePort());
        setenv("CCAT_TEST_PORT", port.c_str(), 1);
        setenv("SCANCLIENT_CATALOG_PORT", port.c_str(), 1);
        setlocale(LC_ALL, "en_US.UTF-8");
        listener_ = SipcOpen("com.vexo33.roadlistener");
        SipcSubscribeExt(listener_, "com.vexo33.ccat", "updated", onUpdated, nullptr);
        context_ = run_ccat();
        cover_ = SipcOpen("com.vexo33.coverArtService");
        SipcRegisterHasharrayProperty(cover_, "downloadCoverArt", downloadCover, nullptr);
        registration_ = SipcOpen("com.vexo33.quorinRegistrationService");
        SipcRegisterIntProperty(registration_, "isRegistered", registered, nullptr, nullptr);
        scanner_ = SipcOpen("com.vexo33.scanner");
    }
    // A name that no earlier run of the suite has given to the catalog.
    static std::string ofThisRun(const std::string& name) { return name + std::to_string(run_); }
    static int run(scanner_extract_fn extract, int kind, const std::string& file,
                   const char* uuid = nullptr, const char* glob = "*") {
        const std::string dir = root_ + "/books";
        scanner_event event{kind, dir.c_str(), &scanner_, file.c_str(), uuid, glob};
        return extract(&event, nullptr);
    }
    // Posts a change request as any local client does; true when the catalog took it.
    static bool post(const std::string& text) {
        Json request(cJSON_Parse(text.c_str()));
        return request && scanner_post_change(request.get()) >= 0;
    }
    // The values of a query, or null when the catalog did not answer.
    static Json values(const std::string& resultType, const std::string& filter) {
        const std::string text = "{\"type\":\"QueryRequest\",\"resultType\":\"" + resultType +
                                 "\",\"noCount\":true,\"filter\":" + filter + "}";
        char* reply = scanner_post_to_uri(text.c_str(), kCatalogUri);
        Json parsed(reply ? cJSON_Parse(reply) : nullptr);
        free(reply);
        return Json(parsed ? cJSON_DetachItemFromObject(parsed.get(), "values") : nullptr);
    }
    static std::string equals(const std::string& path, const std::string& value) {
        return "{\"Equals\":{\"path\":\"" + path + "\",\"value\":\"" + value + "\"}}";
    }
    static std::string text(const cJSON* object, const char* key) {
        const char* v = cJSON_GetStringValue(cJSON_GetObjectItemCaseSensitive(object, key));
        return v ? v : "<none>";
    }
    // The first title's display and sort forms of the entry at a location, and its uuid.
    struct Found {
        std::string uuid, display, sortTitle;
    };
    static Found byLocation(const std::string& location) {
        Json found = values("indexer", equals("location", location));
        const cJSON* entry = cJSON_GetArrayItem(found.get(), 0);
        const cJSON* title = cJSON_GetArrayItem(cJSON_GetObjectItem(entry, "titles"), 0);
        return {text(entry, "uuid"), text(title, "display"), text(title, "collation")};
    }
    static inline int run_ = 0;
    static inline std::string root_;
    static inline CatalogContext* context_ = nullptr;
    static inline SipcHandleStruct* listener_ = nullptr;
    static inline SipcHandleStruct* cover_ = nullptr;
    static inline SipcHandleStruct* registration_ = nullptr;
    static inline SipcHandleStruct* scanner_ = nullptr;
};

TEST_F(BookRoadTest, AnAddedBookIsStoredAnnouncedFoundDeletedAndItsArchivedItemReturns) {
    const scanner_extract_fn extract = loadExtractor(BOOKEXTRACT_MODULE, "load_vzt_extractor");
    ASSERT_NE(extract, nullptr);
    const std::string cdeKey = ofThisRun("B0ROAD");
    // The book's archived item, as the device's sync puts it into the catalog.
    int before = noticesSoFar();
    const std::string archived =
        R"({"type":"ChangeRequest","commands":[{"insert":{"uuid":")" + ofThisRun("archived-") +
        R"(","type":"Entry:Item","isArchived":true,"isVisibleInHome":true,"cdeKey":")" + cdeKey +
        R"(","cdeType":"EBOK","titles":[{"display":"The Ferry at Dawn","language":"en"}]}}]})";
    ASSERT_TRUE(post(archived));
    ASSERT_TRUE(noticeAfter(before));
    const std::string archivedShown = "{\"And\":[" + equals("cdeKey", cdeKey) +
                                      R"(,{"Equals":{"path":"isArchived","value":true}},)" +
                                      R"({"Equals":{"path":"isVisibleInHome","value":true}}]})";
    EXPECT_EQ(cJSON_GetArraySize(values("cde_data", archivedShown).get()), 1);

    const std::string location = root_ + "/books/ferry.vzt";
    writeContainerBook(location, cdeKey);
    before = noticesSoFar();
    ASSERT_EQ(run(extract, 0, "ferry.vzt", nullptr, "*.vzt"), 0);
    ASSERT_TRUE(noticeAfter(before));
    const Found book = byLocation(location);
    ASSERT_EQ(book.uuid.size(), 36u) << book.uuid;
    EXPECT_EQ(book.display, "The Ferry at Dawn");
    EXPECT_EQ(book.sortTitle, "Ferry at Dawn");
    char* thumbnail = extractor_get_thumbnail_for_uuid(book.uuid.c_str());
    EXPECT_STREQ(thumbnail, kCover);
    free(thumbnail);
    char* type = extractor_get_book_type_for_uuid(book.uuid.c_str());
    EXPECT_STREQ(type, "Entry:Item");
    free(type);
    // The downloaded copy hides its archived item.
    EXPECT_EQ(cJSON_GetArraySize(values("cde_data", archivedShown).get()), 0);

    // Added again (an update of the same file): replaced in place, not doubled.
    before = noticesSoFar();
    ASSERT_EQ(run(extract, 2, "ferry.vzt", book.uuid.c_str(), "*.vzt"), 0);
    ASSERT_TRUE(noticeAfter(before));
    EXPECT_EQ(cJSON_GetArraySize(values("file_data", equals("location", location)).get()), 1);
    EXPECT_EQ(byLocation(location).uuid, book.uuid);

    before = noticesSoFar();
    ASSERT_EQ(run(extract, 1, "ferry.vzt", book.uuid.c_str(), "*.vzt"), 0);
    ASSERT_TRUE(noticeAfter(before));
    EXPECT_EQ(cJSON_GetArraySize(values("file_data", equals("uuid", book.uuid)).get()), 0);
    EXPECT_EQ(cJSON_GetArraySize(values("cde_data", archivedShown).get()), 1);

    // The archived item can be deleted too.
    before = noticesSoFar();
    ASSERT_TRUE(post(R"({"type":"ChangeRequest","commands":[{"delete":{"uuid":")" +
                     ofThisRun("archived-") + R"("}}]})"));
    ASSERT_TRUE(noticeAfter(before));
    EXPECT_EQ(cJSON_GetArraySize(values("cde_data", archivedShown).get()), 0);
}

TEST_F(BookRoadTest, CompactAndScannedBooksTakeTheSameRoad) {
    const scanner_extract_fn compact = loadExtractor(PEXAEXTRACT_MODULE, "load_pexa8_extractor");
    ASSERT_NE(compact, nullptr);
    std::ofstream(root_ + "/books/tale.qrb3")
        << "PEXA8\n"
        << R"({"title":"A Compact Tale","authors":["Cy Writer"],"strings":{"506":"en"}})";
    int before = noticesSoFar();
    ASSERT_EQ(run(compact, 0, "tale.qrb3", nullptr, "*.qrb3"), 0);
    ASSERT_TRUE(noticeAfter(before));
    const Found tale = byLocation(root_ + "/books/tale.qrb3");
    EXPECT_EQ(tale.display, "A Compact Tale");
    EXPECT_EQ(tale.sortTitle, "Compact Tale");

    // The scanned-book plug-in loads its reader by path.
    ASSERT_TRUE(
        relink("/usr/lib/x86_64-linux-gnu/libstdc++.so.6", root_ + "/usr/lib/libstdc++.so"));
    ASSERT_TRUE(relink(GIZEL_READER, root_ + "/usr/java/lib/libGizel.so"));
    const scanner_extract_fn scanned = loadExtractor(GIZELEXTRACT_MODULE, "load_gizel_extractor");
    ASSERT_NE(scanned, nullptr);
    std::ofstream(root_ + "/books/scan.gzl")
        << "GZL1\nCDEKey=G1\nCDEType=EBSP\nTitle=An Old Scan\nTitle_Language=en\n";
    before = noticesSoFar();
    ASSERT_EQ(run(scanned, 0, "scan.gzl", nullptr, "*.gzl"), 0);
    ASSERT_TRUE(noticeAfter(before));
    const Found scan = byLocation("file://" + root_ + "/books/scan.gzl");
    EXPECT_EQ(scan.display, "An Old Scan");
    EXPECT_EQ(scan.sortTitle, "Old Scan");

    // The files on the device are listed in sort-title order; then both go.
    Json listed = values("indexer", R"({"And":[{"Equals":{"path":"type","value":"Entry:Item"}},
        {"Equals":{"path":"isArchived","value":false}}]})");
    std::string order;
    const cJSON* entry = nullptr;
    cJSON_ArrayForEach(entry, listed.get()) {
        order += text(cJSON_GetArrayItem(cJSON_GetObjectItem(entry, "titles"), 0), "display") + "|";
    }
    EXPECT_EQ(order, "A Compact Tale|An Old Scan|");
    before = noticesSoFar();
    ASSERT_EQ(run(compact, 1, "tale.qrb3", tale.uuid.c_str(), "*.qrb3"), 0);
    ASSERT_EQ(run(scanned, 1, "scan.gzl", scan.uuid.c_str(), "*.gzl"), 0);
    ASSERT_TRUE(noticeAfter(before));
    EXPECT_EQ(cJSON_GetArraySize(values("file_data", equals("uuid", tale.uuid)).get()), 0);
    EXPECT_EQ(cJSON_GetArraySize(values("file_data", equals("uuid", scan.uuid)).get()), 0);
}

}  // namespace
