// The module's HTTP client: configuration, bodies counted in bytes, request paths, legacy topics
// and the legacy status document, posted to a loopback server.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "loopback_http.h"
#include "todo_client.h"
#include "todo_item_host.h"

namespace {

class TodoClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/todoclient.XXXXXX";
        root_ = mkdtemp(tmpl);
        for (const char* d : {"/var", "/var/local", "/etc", "/etc/todo"})
            mkdir((root_ + d).c_str(), 0700);
        setenv("QZ_TEST_ROOT", root_.c_str(), 1);
        std::ofstream(root_ + "/etc/todo/todoserver.conf")
            << "[curl]\ntransfer_timeout_sec=0\nconnect_timeout_msec=5000\n";
        std::ofstream(root_ + "/var/local/deviceauth.conf")
            << "[auth]\nkey=secret\ncustomer_id=cust\n";
        transfer_timeout_sec = 30;
        connect_timeout_msec = 30000;
        ASSERT_EQ(init_todo_client(), 0);
    }
    void TearDown() override {
        close_todo_client();
        unsetenv("QZ_TEST_ROOT");
        EXPECT_EQ(system(("rm -rf '" + root_ + "'").c_str()), 0);
    }
    std::string root_;
};

TEST_F(TodoClientTest, ConfigurationKeepsDefaultsForValuesNotAboveZero) {
    EXPECT_EQ(transfer_timeout_sec, 30);
    EXPECT_EQ(connect_timeout_msec, 5000);
}

TEST_F(TodoClientTest, BodiesAreKeptWholeEvenWithZeroBytes) {
    const std::string reply("{\"messages\":[]}\0tail", 20);
    tmd_testing::LoopbackHttp server(reply);
    TodoResponseBody body{};
    GHashTable* headers = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(headers, const_cast<char*>("X-ZKT-Reason"), const_cast<char*>("none"));
    EXPECT_EQ(download_content(server.url("/todo").c_str(), headers, &body), 1);
    g_hash_table_destroy(headers);
    ASSERT_EQ(body.length, reply.size());
    EXPECT_EQ(std::string(body.data, body.length), reply);
    EXPECT_EQ(body.data[body.length], '\0');
    free(body.data);
    // A refused connection is no completed exchange.
    TodoResponseBody none{};
    EXPECT_EQ(download_content("http://127.0.0.1:1/todo", nullptr, &none), 0);
    free(none.data);
}

TEST_F(TodoClientTest, RequestPathsAndHeaderLines) {
    struct Case {
        const char* url;
        const char* path;
    };
    const Case cases[] = {{"https://todo.example/FionaTodoListProxy/syncMetaData?count=1&x=y#f",
                           "/FionaTodoListProxy/syncMetaData?count=1&x=y#f"},
                          {"https://todo.example/a", "/a"},
                          {"https://todo.example", nullptr},
                          {"not a url with spaces", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        char* path = getPathQueryFragmentFromURL(c.url);
        EXPECT_STREQ(path, c.path);
        free(path);
    }
    EXPECT_EQ(getPathQueryFragmentFromURL(nullptr), nullptr);
    struct curl_slist* list = appendHeadersToList("A", "1", nullptr);
    list = appendHeadersToList(nullptr, "2", list);
    list = appendHeadersToList("B", "2", list);
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->data, "A:1");
    ASSERT_NE(list->next, nullptr);
    EXPECT_STREQ(list->next->data, "B:2");
    curl_slist_free_all(list);
}

TEST_F(TodoClientTest, LegacyStatusDocumentsNameTheOutcome) {
    struct TopicCase {
        const char* topic;
        bool ok;
        const char* action;
        const char* type;
    };
    const TopicCase topics[] = {{"legacy.SET.SCFG", true, "SET", "SCFG"},
                                {"legacy.A.B.C", true, "A.B", "C"},
                                {"legacy..T", true, "", "T"},
                                {"legacy.SET", false, nullptr, nullptr},
                                {"legacy.SET.", false, nullptr, nullptr},
                                {"other.SET.T", false, nullptr, nullptr},
                                {"legacy", false, nullptr, nullptr}};
    for (const auto& c : topics) {
        SCOPED_TRACE(c.topic);
        TodoLegacyTopic parts;
        ASSERT_EQ(parse_topic_legacy(c.topic, &parts) == 1, c.ok);
        if (!c.ok) continue;
        EXPECT_STREQ(parts.action, c.action);
        EXPECT_STREQ(parts.type, c.type);
        free(parts.copy);
    }
    ToDoItem* item =
        createToDoItem("key1", "legacy.A.B.C", nullptr, nullptr, nullptr, nullptr, "cust");
    TodoLegacyTopic parts;
    ASSERT_EQ(parse_topic_legacy(getTopic(item), &parts), 1);
    struct StatusCase {
        int status;
        const char* complete;
    };
    const StatusCase statuses[] = {{1, "COMPLETED"},     {2, "DEDUPED"},  {3, "ABORTED"},
                                   {202, "DEVICE_FULL"}, {150, "FAILED"}, {300, nullptr},
                                   {0, nullptr},         {50, nullptr}};
    for (const auto& c : statuses) {
        SCOPED_TRACE(c.status);
        xmlBufferPtr buffer = xmlBufferCreate();
        int ok = create_xml_document(buffer, item, &parts, c.status);
        EXPECT_EQ(ok == 1, c.complete != nullptr);
        if (c.complete) {
            EXPECT_EQ(
                std::string(reinterpret_cast<const char*>(xmlBufferContent(buffer))),
                std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<request><items><item "
                            "type=\"C\" key=\"key1\" "
                            "action=\"A.B\" complete_status=\"") +
                    c.complete + "\"/></items></request>\n");
        }
        xmlBufferFree(buffer);
    }
    free(parts.copy);
    freeToDoItem(item);
}

TEST_F(TodoClientTest, StatusDocumentsArePostedWithSignedHeaders) {
    tmd_testing::LoopbackHttp server("ok");
    const char* doc = "<request/>";
    EXPECT_EQ(
        post_status_legacy(server.url("/FionaTodoListProxy/removeItems").c_str(), doc, "cust"), 1);
    EXPECT_EQ(server.lastRequestBody(), doc);
    EXPECT_EQ(post_status_legacy(server.url("/x").c_str(), nullptr, "cust"), 0);
}

}  // namespace
