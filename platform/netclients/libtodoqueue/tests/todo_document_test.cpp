// To-do documents and wire formats: both document grammars, the handler item text and the status
// report text byte for byte, the dispatch of items to the services of their topics, and the
// libraries that keep working on the module's handle across its restarts.
#include <certman.h>
#include <conutils.h>
#include <gtest/gtest.h>
#include <registry.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "TestWait.h"
#include "todo_item_host.h"
#include "todo_module.h"

namespace {

using todo_testing::itemOf;

std::vector<todo_testing::HostItem> itemsOf(ToDoItemList* list) {
    std::vector<todo_testing::HostItem> out;
    for (ToDoItemList* e = list; e; e = e->next)
        if (e->item) out.push_back(itemOf(e->item));
    return out;
}

TEST(TodoDocument, JsonDocumentsGiveTheirMessagesInOrder) {
    legacyParsingMode = 0;
    ToDoItemList* list = parseDocument(
        R"({"messages":[{"id":"1","topic":"legacy.SET.SCFG","payload":"{\"a\":1}","hash":"h","signature":"s","local_dedup_key":"d"},)"
        R"({"id":"2","topic":7}]})",
        "cust");
    auto items = itemsOf(list);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].payload, "{\"a\":1}");
    EXPECT_EQ(items[0].dedup, "d");
    EXPECT_EQ(items[0].customer, "cust");
    EXPECT_EQ(items[1].id, "2");
    EXPECT_FALSE(items[1].hasTopic);  // not a text
    free_todo_list(&list);
    EXPECT_EQ(list, nullptr);
    for (const char* bad : {R"({"messages":[]})", "not json", R"({"other":[]})"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(parseDocumentJSON(bad, nullptr), nullptr);
    }
    EXPECT_EQ(parseDocumentJSON(nullptr, nullptr), nullptr);
}

TEST(TodoDocument, LegacyDocumentsBuildTopicsPayloadsAndKeys) {
    const std::string item =
        R"(<item key="k1" action="SET" type="SCFG" extra="x"><url>https://a/<b>c</b></url>text</item>)";
    const std::string doc = "<response><items>" + item + item + "</items></response>";
    ToDoItemList* list = parseDocumentXML(doc.c_str(), "cust");
    auto items = itemsOf(list);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].id, "k1");
    EXPECT_EQ(items[0].topic, "legacy.SET.SCFG");
    EXPECT_EQ(
        items[0].payload,
        R"({"key":"k1","action":"SET","type":"SCFG","extra":"x","url":"https://a/c","#text":"text"})");
    EXPECT_FALSE(items[0].hasHash);
    ASSERT_EQ(items[0].dedup.size(), 32u);
    EXPECT_EQ(items[0].dedup.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(items[0].dedup, items[1].dedup);  // identical items share their key
    free_todo_list(&list);

    // A valid document without items differs from an invalid one.
    list = parseDocumentXML("<items/>", nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->item, nullptr);
    EXPECT_EQ(list->next, nullptr);
    free_todo_list(&list);
    EXPECT_EQ(parseDocumentXML("<other><item key='a' action='b' type='c'/></other>", nullptr),
              nullptr);
    // An item without action or type has no topic and is skipped.
    list = parseDocumentXML(
        "<items><item key='a' type='c'/><item key='b' action='X' type='Y'/></items>", nullptr);
    items = itemsOf(list);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].topic, "legacy.X.Y");
    free_todo_list(&list);
}

TEST(TodoDocument, HandlerTextAndStatusReportsFollowTheWireFormat) {
    ToDoItem* item =
        createToDoItem("id1", "legacy.UPLOAD.METR", nullptr, "h", nullptr, "dd", nullptr);
    char* text = convertItemToString(item, "NetworkStartup");
    EXPECT_STREQ(
        text,
        R"({"todoItem":{"id":"id1","topic":"legacy.UPLOAD.METR","payload":null,"hash":"h","reason":"NetworkStartup","cookie":{"local_dedup_key":"dd","customerID":null}}})");
    free(text);
    freeToDoItem(item);
    EXPECT_EQ(convertItemToString(nullptr, "x"), nullptr);

    struct Case {
        const char* text;
        bool made;
        int status;
        const char* dedup;
    };
    const Case cases[] = {
        {R"({"reportStatus":{"id":"a","status":1,"description":"d","topic":"t","cookie":{"local_dedup_key":"k","customerID":"c"}}})",
         true, 1, "k"},
        {R"({"reportStatus":{"id":"a","status":200}})", true, 200, ""},
        {R"({"reportStatus":{"status":1}})", false, 0, ""},
        {R"({"other":{}})", false, 0, ""},
        {"[", false, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ToDoStatusReport* report = convertStringToStatus(c.text);
        EXPECT_EQ(report != nullptr, c.made);
        if (!report) continue;
        EXPECT_EQ(reportStatus(report), 0);
        auto reports = todo_testing::takeReports();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].status, c.status);
        EXPECT_EQ(reports[0].dedup, c.dedup);
    }
}

class TodoDispatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/todoroot.XXXXXX";
        root_ = mkdtemp(tmpl);
        for (const char* d : {"/var", "/var/local", "/var/local/certman", "/var/lock", "/var/run",
                              "/etc", "/etc/todo"})
            mkdir((root_ + d).c_str(), 0700);
        setenv("QZ_TEST_ROOT", root_.c_str(), 1);
        std::ofstream(root_ +
                      "/var/local/certman/revoked.db");  // the certificate daemon's database, empty
        std::ofstream(root_ + "/etc/todo/handler_registry.conf")
            << "[todoHandlers]\nlegacy.SET.SCFG=com.test.filehandler\nlegacy.UPLOAD.METR=com.test."
               "filehandler\n";
        RegHandle* reg = nullptr;
        ASSERT_EQ(RegOpenRegistry(&reg), REG_OK);
        ASSERT_EQ(
            RegRegister(
                reg,
                R"([{"def":"interface","assoc":{"interface":"todo"}},)"
                R"({"def":"handlerId","assoc":{"handlerId":"regHandler","props":{"sipcId":"com.test.reghandler"}}},)"
                R"({"def":"association","assoc":{"interface":"todo","handlerId":"regHandler",)"
                R"("contentIds":["TP:legacy.SET.SCFG"],"default":"true"}}])"),
            REG_OK);
        RegCloseRegistry(reg);
        handler_ = SipcOpen("com.test.reghandler");
        SipcRegisterStringProperty(handler_, "handleToDoItem", nullptr, &TodoDispatchTest::onItem,
                                   this);
        fileHandler_ = SipcOpen("com.test.filehandler");
        SipcRegisterStringProperty(fileHandler_, "handleToDoItem", nullptr,
                                   &TodoDispatchTest::onItem, this);
        ASSERT_EQ(initializeModule(), 0);
    }
    void TearDown() override {
        cleanupModule();
        SipcClose(handler_);
        SipcClose(fileHandler_);
        unsetenv("QZ_TEST_ROOT");
        EXPECT_EQ(system(("rm -rf '" + root_ + "'").c_str()), 0);
    }
    static SipcStatus onItem(SipcHandleStruct* handle, const char*, const char* value, void* data) {
        static_cast<TodoDispatchTest*>(data)->received_.push_back(
            std::string(SipcGetServiceName(handle)) + "|" + value);
        return sipcErrNone;
    }
    std::string root_;
    SipcHandleStruct* handler_ = nullptr;
    SipcHandleStruct* fileHandler_ = nullptr;
    std::vector<std::string> received_;
};

// The connection manager as the connection utilities see it: its events, and its radio switch.
class FakeConnectionManager {
  public:
    FakeConnectionManager() : handle_(SipcOpen("com.vexo33.cmd")) {
        SipcRegisterIntProperty(handle_, "wirelessEnable", &FakeConnectionManager::getRadio,
                                &FakeConnectionManager::setRadio, this);
    }
    ~FakeConnectionManager() { SipcClose(handle_); }
    FakeConnectionManager(const FakeConnectionManager&) = delete;
    FakeConnectionManager& operator=(const FakeConnectionManager&) = delete;
    void joinNetwork(const std::string& ssid) {
        SipcCreateAndSendEventWithParameters(handle_, "interfaceChange", "%s%s", "wifi",
                                             ("wifi:" + ssid).c_str());
    }
    std::atomic<int> radio{1};

  private:
    static SipcStatus getRadio(SipcHandleStruct*, const char*, int* value, void* data) {
        *value = static_cast<FakeConnectionManager*>(data)->radio;
        return sipcErrNone;
    }
    static SipcStatus setRadio(SipcHandleStruct*, const char*, int value, void* data) {
        static_cast<FakeConnectionManager*>(data)->radio = value;
        return sipcErrNone;
    }
    SipcHandleStruct* handle_;
};

// The certificate daemon as the certificate store sees it: its events, and the services that ask
// it to rebuild its database.
class FakeCertificateDaemon {
  public:
    FakeCertificateDaemon() : handle_(SipcOpen("com.vexo33.certmand")) {
        SipcRegisterStringProperty(handle_, "recoverDb", nullptr, &FakeCertificateDaemon::onRecover,
                                   this);
    }
    ~FakeCertificateDaemon() { SipcClose(handle_); }
    FakeCertificateDaemon(const FakeCertificateDaemon&) = delete;
    FakeCertificateDaemon& operator=(const FakeCertificateDaemon&) = delete;
    void invalidate(const std::string& stamp) {
        SipcCreateAndSendEventWithParameters(handle_, "invalidateCache", "%s", stamp.c_str());
    }
    std::vector<std::string> takeRebuildCallers() {
        std::lock_guard lock(mutex_);
        return std::exchange(rebuildCallers_, {});
    }

  private:
    static SipcStatus onRecover(SipcHandleStruct* handle, const char*, const char* value,
                                void* data) {
        auto* self = static_cast<FakeCertificateDaemon*>(data);
        uid_t uid = 0;
        const char* caller = nullptr;
        SipcGetCaller(handle, &uid, &caller);
        std::lock_guard lock(self->mutex_);
        self->rebuildCallers_.push_back(std::string(caller ? caller : "") + "|" + value);
        return sipcErrNone;
    }
    SipcHandleStruct* handle_;
    std::mutex mutex_;
    std::vector<std::string> rebuildCallers_;
};

std::string fileText(const std::string& path) {
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

std::string currentSsid() {
    char* ssid = ConGetCurrentWifiSSID();
    std::string out = ssid ? ssid : "";
    free(ssid);
    return out;
}

// The module's clean-up closes its handle while the connection utilities live on in the
// process: started again, the module's new handle is theirs, so the connection manager's events
// reach them and their requests go out.
TEST_F(TodoDispatchTest, TheConnectionUtilitiesTakeTheModulesNewHandle) {
    FakeConnectionManager cmd;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        if (round > 0) {
            cleanupModule();
            ASSERT_EQ(initializeModule(), 0);
        }
        const std::string ssid = "network-" + std::to_string(round);
        cmd.joinNetwork(ssid);
        ASSERT_TRUE(testwait::until([&] { return currentSsid() == ssid; }));
        const int on = round % 2;
        EXPECT_EQ(ConSetWirelessEnabled(on), 1);
        EXPECT_EQ(cmd.radio, on);
    }
    todo_testing::takeSchedules();  // the module's own answers to the interface changes
}

// The certificate store outlives the module's handle too: after each start, the certificate
// daemon's events reach the store, and a database error's rebuild request goes out on the
// module's live handle. Set up again by someone else meanwhile, the store keeps the module's.
TEST_F(TodoDispatchTest, TheCertificateStoreTakesTheModulesNewHandle) {
    FakeCertificateDaemon certmand;
    SipcHandleStruct* other = SipcOpen("com.test.certother");
    const std::string stampCopy = root_ + "/var/local/todo/invalidatedTimeStamp";
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        if (round > 0) {
            cleanupModule();
            ASSERT_EQ(initializeModule(), 0);
        }
        EXPECT_EQ(CertmanInit(other, (root_ + "/other").c_str()), 1);
        const std::string stamp = "stamp-" + std::to_string(round);
        certmand.invalidate(stamp);
        EXPECT_TRUE(testwait::until([&] { return fileText(stampCopy) == stamp; }));
        // The daemon's database is an empty file: the store's query fails and asks for a rebuild.
        const std::vector<unsigned char> issuer(32, static_cast<unsigned char>(round + 1));
        const unsigned char serial[] = {0x42};
        EXPECT_EQ(CertmanCheckStatus(issuer.data(), serial, 1, nullptr), 1);
        EXPECT_EQ(certmand.takeRebuildCallers(), std::vector<std::string>{"com.vexo33.todo|true"});
    }
    SipcClose(other);
}

TEST_F(TodoDispatchTest, ItemsGoToTheRegistryHandlerBeforeTheFileHandler) {
    struct Case {
        const char* topic;
        int result;
        const char* service;
    };
    const Case cases[] = {{"legacy.SET.SCFG", 0, "com.test.reghandler"},
                          {"legacy.UPLOAD.METR", 0, "com.test.filehandler"},
                          {"legacy.NONE.X", 4, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.topic);
        received_.clear();
        ToDoItem* item = createToDoItem("i", c.topic, "{}", nullptr, nullptr, "k", "cust");
        EXPECT_EQ(handleToDoItem(item, "Customer"), c.result);
        freeToDoItem(item);
        if (c.service) {
            ASSERT_EQ(received_.size(), 1u);
            EXPECT_EQ(received_[0].substr(0, received_[0].find('|')), c.service);
        } else {
            auto reports = todo_testing::takeReports();
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_EQ(reports[0].status, 103);
            EXPECT_EQ(reports[0].description, "No registered handler");
            EXPECT_EQ(reports[0].customer, "cust");
        }
    }
    EXPECT_EQ(handleToDoItem(nullptr, "x"), 1);
}

TEST_F(TodoDispatchTest, PropertiesAndEventsReachTheDaemon) {
    SipcHandleStruct* peer = SipcOpen("com.test.todopeer");
    struct Case {
        const char* value;
        SipcStatus status;
    };
    const Case reports[] = {{R"({"reportStatus":{"id":"a","status":1}})", 0},
                            {"garbage", 514},
                            {R"({"reportStatus":{"status":1}})", 514},
                            {R"({"reportStatus":{"id":"a","status":-1}})", 517}};
    for (const auto& c : reports) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(SipcSetStringProperty(peer, "com.vexo33.todo", "reportStatus", c.value),
                  c.status);
    }
    EXPECT_EQ(SipcSetIntProperty(peer, "com.vexo33.todo", "disableToDo", 0), 12u);
    EXPECT_EQ(SipcSetIntProperty(peer, "com.vexo33.todo", "scheduleToDo", 1), 0u);
    EXPECT_EQ(todo_testing::takeSchedules(), std::vector<std::string>{"Customer"});
    SipcClose(peer);
    // The events are taken in the order they were sent: once the rings have been taken the drive
    // is taken away, and the last event gives it back.
    SipcHandleStruct* hal = SipcOpen("com.vexo33.hal");
    SipcCreateAndSendEvent(hal, "usbConfigured");
    for (int reason : {0, 4, 7}) SipcCreateAndSendEventWithParameters(hal, "wanRing", "%d", reason);
    SipcCreateAndSendEvent(hal, "usbUnconfigured");
    SipcClose(hal);
    std::vector<std::string> seen;
    ASSERT_TRUE(testwait::until([&] {
        for (auto& s : todo_testing::takeSchedules()) seen.push_back(s);
        return seen.size() >= 3;
    }));
    EXPECT_EQ(seen, (std::vector<std::string>{"SMS_TPH", "UDP_TPH", "TPH"}));
    EXPECT_TRUE(testwait::until([] { return is_internal_storage_available() == 1; }));
    todo_testing::takeReports();
}

}  // namespace
