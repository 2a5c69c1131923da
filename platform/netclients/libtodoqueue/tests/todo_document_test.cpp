// To-do documents and wire formats: both document grammars, the handler item text and the status
// report text byte for byte, and the dispatch of items to the services of their topics.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <vector>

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
    const std::string item = R"(<item key="k1" action="SET" type="SCFG" extra="x"><url>https://a/<b>c</b></url>text</item>)";
    const std::string doc = "<response><items>" + item + item + "</items></response>";
    ToDoItemList* list = parseDocumentXML(doc.c_str(), "cust");
    auto items = itemsOf(list);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].id, "k1");
    EXPECT_EQ(items[0].topic, "legacy.SET.SCFG");
    EXPECT_EQ(items[0].payload, R"({"key":"k1","action":"SET","type":"SCFG","extra":"x","url":"https://a/c","#text":"text"})");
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
    EXPECT_EQ(parseDocumentXML("<other><item key='a' action='b' type='c'/></other>", nullptr), nullptr);
    // An item without action or type has no topic and is skipped.
    list = parseDocumentXML("<items><item key='a' type='c'/><item key='b' action='X' type='Y'/></items>", nullptr);
    items = itemsOf(list);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].topic, "legacy.X.Y");
    free_todo_list(&list);
}

TEST(TodoDocument, HandlerTextAndStatusReportsFollowTheWireFormat) {
    ToDoItem* item = createToDoItem("id1", "legacy.UPLOAD.METR", nullptr, "h", nullptr, "dd", nullptr);
    char* text = convertItemToString(item, "NetworkStartup");
    EXPECT_STREQ(text, R"({"todoItem":{"id":"id1","topic":"legacy.UPLOAD.METR","payload":null,"hash":"h","reason":"NetworkStartup","cookie":{"local_dedup_key":"dd","customerID":null}}})");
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
        {R"({"reportStatus":{"id":"a","status":1,"description":"d","topic":"t","cookie":{"local_dedup_key":"k","customerID":"c"}}})", true, 1, "k"},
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

}  // namespace
