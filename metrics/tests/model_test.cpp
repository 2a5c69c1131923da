// The record model's JSON forms, first-value-wins fields, stored forms and encoded sizes.
#include <gtest/gtest.h>

#include "DozoRodedirRecords.h"

namespace {

using namespace pruvet::dozorodedir;

Json::Value parse(const std::string& text) {
    Json::Value v;
    Json::Reader reader;
    EXPECT_TRUE(reader.parse(text, v));
    return v;
}

struct FieldCase {
    const char* name;
    std::function<void(Payload::Builder&)> first;
    std::function<void(Payload::Builder&)> second;
    const char* expected;  // compact JSON of the field's value
};

TEST(PayloadFields, FirstValueForANameStaysWhateverTheType) {
    const FieldCase cases[] = {
        {"int then string", [](auto& b) { b.addInteger("f", 12); },
         [](auto& b) { b.addString("f", "x"); }, "12"},
        {"long", [](auto& b) { b.addLong("f", -5000000000LL); }, [](auto& b) { b.addLong("f", 1); },
         "-5000000000"},
        {"double", [](auto& b) { b.addDouble("f", 2.5); }, [](auto& b) { b.addInteger("f", 3); },
         "2.5"},
        {"boolean", [](auto& b) { b.addBoolean("f", true); },
         [](auto& b) { b.addBoolean("f", false); }, "true"},
        {"string", [](auto& b) { b.addString("f", "abc"); }, [](auto& b) { b.addLong("f", 9); },
         "\"abc\""},
        {"empty string is null and stays", [](auto& b) { b.addString("f", ""); },
         [](auto& b) { b.addString("f", "later"); }, "null"},
    };
    for (const auto& c : cases) {
        Payload::Builder builder("schema", 3);
        c.first(builder);
        c.second(builder);
        EXPECT_TRUE(builder.containsField("f")) << c.name;
        Record record(nullptr, nullptr, *builder.build(), 7);
        EXPECT_EQ(toCompactJson(record.toJson()["payload"]["f"]), c.expected) << c.name;
    }
}

TEST(RecordJson, FormAndPayloadString) {
    Payload::Builder empty("s", 4);
    Record bare(nullptr, nullptr, *empty.build(), 9);
    Json::Value json = bare.toJson();
    EXPECT_EQ(json["schema_name"].asString(), "s");
    EXPECT_EQ(json["schema_version"].asUInt(), 4u);
    EXPECT_EQ(json["sequence_number"].asInt64(), 9);
    EXPECT_TRUE(json["payload"].isObject());
    EXPECT_EQ(json["payload"].size(), 0u);
    EXPECT_EQ(bare.getPayloadString(), "null");

    // The fields object is shared: a field added after build shows in the record as well.
    Payload::Builder shared("s", 1);
    auto payload = shared.build();
    Record record(nullptr, nullptr, *payload, 2);
    size_t sizeAtBuild = record.getEncodedSize();
    shared.addString("late", "yes");
    EXPECT_EQ(record.getPayloadString(), "{\"late\":\"yes\"}");
    EXPECT_EQ(record.getEncodedSize(), sizeAtBuild);
    EXPECT_EQ(bare.getEncodedSize(), bare.toJsonString().size());
}

TEST(SessionJson, AppSessionNullsDefaultsAndStoredForm) {
    AppSession::Builder builder;
    builder.setCustomerId("c-1").setDeviceFamily(Slate);
    AppSession session = builder.build();
    EXPECT_EQ(builder.timeZone, "Etc/UTC");
    Json::Value json = session.toJson();
    EXPECT_EQ(json["schema_name"].asString(), "app_session");
    EXPECT_EQ(json["sequence_number"].asInt64(), 1);
    EXPECT_TRUE(json["payload"]["app_version"].isNull());
    EXPECT_EQ(json["payload"]["device_family"].asString(), "Slate");
    EXPECT_EQ(json["payload"]["time_zone"].asString(), "Etc/UTC");
    EXPECT_TRUE(json["payload"]["end_timestamp"].isNull());
    EXPECT_EQ(session.getEncodedSize(), static_cast<int64_t>(session.toJsonString().size()));

    AppSession stored(42, 77, parse(session.toJsonString()));
    EXPECT_EQ(stored.getInstanceId(), 42);
    EXPECT_EQ(stored.getEncodedSize(), 77);
    EXPECT_EQ(stored.getCustomerId(), "c-1");
    EXPECT_EQ(stored.getAppVersion(), "");
    EXPECT_EQ(stored.getCreatedTimestamp(), session.getCreatedTimestamp());
    EXPECT_EQ(stored.getEndTimestamp(), 0);
    EXPECT_FALSE(stored.isComplete());

    session.completeSession();
    AppSession completed(1, 1, parse(session.toJsonString()));
    EXPECT_TRUE(completed.isComplete());
    EXPECT_EQ(completed.getEndTimestamp(), session.getEndTimestamp());
}

TEST(SessionJson, DeviceFamilyNames) {
    const std::pair<int, const char*> cases[] = {{0, "Vantor"},  {1, "Slate"}, {6, "Tessel"},
                                                 {10, "Pellum"}, {11, ""},     {-1, ""}};
    for (auto [value, name] : cases)
        EXPECT_EQ(AppSession::Builder::getDeviceFamilyAsString(static_cast<DeviceFamily>(value)),
                  name)
            << value;
    AppSession::Builder outside;
    outside.setDeviceFamily(static_cast<DeviceFamily>(42));
    EXPECT_TRUE(outside.build().toJson()["payload"]["device_family"].isNull());
}

TEST(SessionJson, ReadingSessionSequenceAndStoredForm) {
    ReadingSession session = ReadingSession::Builder()
                                 .setVodi("v")
                                 .setStartReadingLocation(-3)
                                 .setMaxPosition(1LL << 40)
                                 .setSequenceNumber((1LL << 32) + 5)
                                 .build();
    EXPECT_EQ(session.getSequenceNumber(), 5);
    Json::Value json = session.toJson();
    EXPECT_TRUE(json["payload"]["asset_id"].isNull());
    ReadingSession stored(3, 10, parse(session.toJsonString()));
    EXPECT_EQ(stored.getVodi(), "v");
    EXPECT_EQ(stored.getAssetId(), "");
    EXPECT_EQ(stored.getStartReadingLocation(), -3);
    EXPECT_EQ(stored.getMaxPosition(), 1LL << 40);
    EXPECT_EQ(stored.getSequenceNumber(), 5);
    // An entry of the wrong kind is the JSON library's logic error.
    EXPECT_THROW(ReadingSession(1, 1, parse("{\"payload\":[1]}")), Json::LogicError);
}

}  // namespace
