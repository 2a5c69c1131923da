// Plug-in contents made for annotations take their identity from the annotation's note.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "qz/render/kinds/PluginContent.h"
#include "qz/render/content/tests/StyleTestSupport.h"
#include "qz/render/resources/ContentDecorationProvider.h"
#include "qz/render/resources/Payloads.h"

namespace qz {
namespace {

TEST(PluginAnnotationIdentity, ANotesPayloadNamesTheDynamicPlugin) {
    const struct {
        const char* name;
        std::shared_ptr<BasePayload> payload;
        int32_t type;
        int32_t identityType;  // -1: no identity stored
        // Null means that no text is expected. An empty note also reads back as null, not as an
        // empty string.
        const char* text;
    } cases[] = {
        {"type 0 is refused", std::make_shared<NotesPayload>("note"), 0, -1, nullptr},
        {"no payload", nullptr, 1, -1, nullptr},
        {"a shared-highlight payload", std::make_shared<CrowdMarkPayload>("12"), 1, -1, nullptr},
        {"type 1", std::make_shared<NotesPayload>("widget:clock"), 1, 1, "widget:clock"},
        {"type 2", std::make_shared<NotesPayload>("widget:map"), 2, 2, "widget:map"},
        {"an empty note", std::make_shared<NotesPayload>(""), 1, 1, nullptr},
        {"another type: the content's own identity", std::make_shared<NotesPayload>("x"), 7, 0,
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own content, so an identity stored by one case cannot be mistaken for
        // the result of the next.
        PluginContent plugin(testing::newList());
        PositionSpan record{c.payload, {}, {}, 6};
        plugin.attachPayload(record, c.type);
        const std::shared_ptr<PluginId> id = plugin.getPluginId();
        ASSERT_NE(id, nullptr);
        // A refused attachment stores nothing, and getPluginId then supplies the content's own
        // identity of type 0. That is why the pointer is non-null even in these cases.
        if (c.identityType < 0) {
            EXPECT_EQ(id->getType(), 0) << "made lazily as the content's own";
            continue;
        }
        EXPECT_EQ(id->getType(), c.identityType);
        // Types 1 and 2 must give a DynamicPluginId carrying the note. If the cast fails, only the
        // type 7 row may get here, because it alone expects identity type 0; a plain identity for
        // types 1 or 2 fails below.
        if (const auto* dynamic = dynamic_cast<const DynamicPluginId*>(id.get())) {
            if (c.text == nullptr) {
                EXPECT_EQ(dynamic->getText(), nullptr);
            } else {
                ASSERT_NE(dynamic->getText(), nullptr);
                EXPECT_STREQ(dynamic->getText(), c.text);
            }
        } else {
            EXPECT_EQ(c.identityType, 0);
        }
    }
}

}  // namespace
}  // namespace qz
