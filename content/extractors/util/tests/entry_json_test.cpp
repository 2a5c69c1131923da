// Catalog entry JSON, change requests and item queries.
#include <extractutil.h>

#include <cstdlib>
#include <string>

#include "util_fixture.h"

namespace {

std::string print(cJSON* json) {
    char* text = cJSON_PrintUnformatted(json);
    std::string out = text ? text : "<null>";
    free(text);
    cJSON_Delete(json);
    return out;
}

class EntryJsonTest : public ExtractorRootTest {};

TEST_F(EntryJsonTest, EntriesHoldWhatTheRecordHolds) {
    extractor_metadata bare{};
    bare.uuid = "u1";
    bare.location = "/mnt/us/documents/a.txt";
    bare.mimeType = "text/plain";
    EXPECT_EQ(
        print(create_JSON_metadata_entry(&bare)),
        "{\"uuid\":\"u1\",\"type\":\"Entry:Item\",\"location\":\"/mnt/us/documents/a.txt\","
        "\"modificationTime\":0,\"publicationDate\":0,\"diskUsage\":0,\"mimeType\":\"text/plain\","
        "\"isVisibleInHome\":false,\"isArchived\":false,\"titles\":[],\"credits\":[],"
        "\"displayObjects\":[{\"ref\":\"titles\"},{\"ref\":\"credits\"}],"
        "\"contentIndexedState\":0,\"contentSize\":0}");
    const char* titles[] = {"T"};
    const char* authors[] = {"A"};
    const char* tags[] = {"NEW"};
    extractor_metadata full = bare;
    full.thumbnail = "/t.jpg";
    full.titleCount = 1;
    full.titles = titles;
    full.authorCount = 1;
    full.authors = authors;
    full.tagCount = 1;
    full.tags = tags;
    full.cdeKey = "K";
    const std::string request = print(create_JSON_add_metadata(&full));
    EXPECT_NE(request.find("\"thumbnail\":\"/t.jpg\""), std::string::npos);
    EXPECT_NE(request.find("\"credits\":[{\"kind\":\"Author\",\"name\":{\"display\":\"A\"}}]"),
              std::string::npos);
    EXPECT_NE(request.find("\"displayTags\":[\"NEW\"]"), std::string::npos);
    EXPECT_NE(
        request.find(
            "\"filter\":{\"Equals\":{\"path\":\"location\",\"value\":\"/mnt/us/documents/a.txt\"}},"
            "\"onConflict\":\"REPLACE\""),
        std::string::npos);
    EXPECT_EQ(request.find("updateArchivedItem"), std::string::npos);
    full.cdeType = "PDOC";
    EXPECT_NE(print(create_JSON_add_metadata(&full))
                  .find("\"updateArchivedItem\":{\"cdekey\":\"K\",\"cdetype\":\"PDOC\"}"),
              std::string::npos);
}

TEST_F(EntryJsonTest, QueriesReadTheFirstValue) {
    struct Case {
        std::optional<std::string> reply;
        const char* thumbnail;
    } cases[] = {
        {std::nullopt, nullptr},
        {"not json", nullptr},
        {"{\"values\":[]}", nullptr},
        {"{\"values\":[{\"type\":\"Entry:Item\"}]}", nullptr},
        {"{\"values\":[{\"thumbnail\":\"/x.jpg\"},{\"thumbnail\":\"/y.jpg\"}]}", "/x.jpg"},
    };
    for (const auto& c : cases) {
        scanclient::setQueryReply(c.reply);
        char* got = extractor_get_thumbnail_for_uuid("u1");
        EXPECT_STREQ(got, c.thumbnail);
        free(got);
    }
    EXPECT_EQ(extractor_get_thumbnail_for_uuid(nullptr), nullptr);
    cJSON* query = cJSON_Parse(scanclient::queries().at(0).c_str());
    EXPECT_STREQ(cJSON_GetObjectItem(query, "resultType")->valuestring, "file_data");
    EXPECT_STREQ(cJSON_GetObjectItem(
                     cJSON_GetObjectItem(cJSON_GetObjectItem(query, "filter"), "Equals"), "value")
                     ->valuestring,
                 "u1");
    cJSON_Delete(query);
}

TEST_F(EntryJsonTest, SilentDeleteAsksForNoNotice) {
    EXPECT_EQ(scanner_delete_ccat_entry_silent("u9"), 0);
    EXPECT_EQ(scanclient::posts().at(0),
              "{\"type\":\"ChangeRequest\",\"commands\":[{\"delete\":{\"uuid\":\"u9\"},"
              "\"updateDeletedArchivedItem\":{\"deletedUuid\":\"u9\"}}],\"noNotify\":1}");
}

}  // namespace
