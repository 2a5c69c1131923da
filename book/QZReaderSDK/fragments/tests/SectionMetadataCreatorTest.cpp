// Tests of the section metadata creator: fields as metadata, auxiliary data filling what the
// fragment lacks, and failures.
#include <gtest/gtest.h>

#include "MoreFragmentsBook.h"
#include "fragments/SectionMetadataCreator.h"
#include "model/AuxiliaryData.h"
#include "model/VZTObjectInfo.h"
#include "qzsdk/PropertyList.h"

namespace moretest {
namespace {

using qzsdk::PropertyValue;
using qzsdk::qzSymbol;
using qzsdk::SectionMetadata;
using qzsdk::SectionMetadataCreator;

// Reads a struct into section metadata and checks the getters, which return a code and write their
// answer to an argument. A field that is absent gives 7 and one of the wrong type gives 8, with
// the argument left alone; a lookup by name that finds nothing gives 13. Getters look in the
// fragment first and may then load the section's auxiliary data from the book, which counts the
// requests made for it.
class SectionMetadataCreatorTest : public ::testing::TestWithParam<Form> {
  protected:
    void SetUp() override { fragtest::initBookLibrary(); }

    // The fragments carry no name of their own, so the id of the metadata, `sec1`, comes from this
    // object info.
    int read(std::string const& ion, std::shared_ptr<SectionMetadata>& out) {
        qzsdk::VZTObjectInfo info(book.symbol("sec1"), qzSymbol("section_metadata"));
        return SectionMetadataCreator(&book).createSectionMetadata(info, out,
                                                                   book.fragment(GetParam(), ion));
    }

    // Copies by length, so the comparison does not depend on a terminating zero.
    std::string text(qzds::ImmutableString const& s) { return {s.cstring(), s.length()}; }

    RecordingBook book;
};

TEST_P(SectionMetadataCreatorTest, FieldsBecomeMetadata) {
    std::shared_ptr<SectionMetadata> metadata;
    // `is_advertisement` is given as the number 2 on purpose: a non-zero integer is accepted as
    // true.
    ASSERT_EQ(read("{section_title: \"One\", section_title: \"Two\", is_advertisement: 2,"
                   " has_audio: false, smooth_scrolling: true, section_tags: [a, b],"
                   " version_info: {version: {major_version: 1}}}",
                   metadata),
              0);
    ASSERT_TRUE(metadata);
    SymbolID id = 0;
    EXPECT_EQ(metadata->getId(id), 0);
    EXPECT_EQ(id, book.symbol("sec1"));
    EXPECT_EQ(metadata->getVersion(), 0u);

    qzds::ImmutableString title;
    EXPECT_EQ(metadata->getSectionTitle(title), 0);
    EXPECT_EQ(text(title), "Two");  // the later value wins
    bool flag = false;
    EXPECT_EQ(metadata->isAdvertisement(flag), 0);
    EXPECT_TRUE(flag);
    // Set to the opposite of the expected answer, so a getter that writes nothing is caught.
    flag = true;
    EXPECT_EQ(metadata->hasAudio(flag), 0);
    EXPECT_FALSE(flag);

    // Each row calls one string getter through a member pointer. A value of another type is
    // reported as 8 and is not converted to text.
    struct Case {
        char const* what;
        int (SectionMetadata::*getter)(qzds::ImmutableString&);
        int expected;
    } cases[] = {
        {"absent", &SectionMetadata::getSectionKicker, 7},
        {"bool where a string belongs", &SectionMetadata::getSmoothScrolling, 8},
        {"list where a string belongs", &SectionMetadata::getSectionTags, 8},
        {"absent mime", &SectionMetadata::getMime, 7},
    };
    for (auto const& tc : cases) {
        qzds::ImmutableString out("kept", 4);
        // `shared_ptr` has no `->*` operator, hence the raw pointer.
        EXPECT_EQ((metadata.get()->*tc.getter)(out), tc.expected) << tc.what;
        EXPECT_EQ(text(out), "kept") << tc.what;
    }

    PropertyValue value;
    EXPECT_EQ(metadata->getPropertyByName("section_title", value), 0);
    EXPECT_TRUE(value.isString());
    // Starts as a recognisable value to show that a failed lookup does not reset it.
    PropertyValue untouched = PropertyValue::True;
    EXPECT_EQ(metadata->getPropertyByName("section_kicker", untouched), 13);
    EXPECT_EQ(untouched, PropertyValue::True);
}

TEST_P(SectionMetadataCreatorTest, AuxiliaryDataFillsWhatTheFragmentLacks) {
    auto data = std::make_shared<qzsdk::AuxiliaryData>(&book, book.symbol("sec1"));
    data->setValue("section_kicker", PropertyValue::fromString(book.getStringTable(), "K", 1));
    data->setValue("mime", PropertyValue::fromString(book.getStringTable(), "text/html", 9));
    data->setValue("has_video", PropertyValue::True);
    // Stored under the same symbol that `read` puts in the object info; under another one the
    // metadata would not find it.
    book.recording->auxiliaryData[book.symbol("sec1")] = data;
    std::shared_ptr<SectionMetadata> metadata;
    ASSERT_EQ(read("{section_title: \"T\"}", metadata), 0);

    qzds::ImmutableString out;
    // `mime` does not load the auxiliary data itself.
    EXPECT_EQ(metadata->getMime(out), 7);
    EXPECT_EQ(book.recording->auxiliaryRequests, 0);
    // The fragment has a title, so no auxiliary data is needed and the count stays at 0.
    EXPECT_EQ(metadata->getSectionTitle(out), 0);
    EXPECT_EQ(book.recording->auxiliaryRequests, 0);
    // The first getter that misses in the fragment and loads the data. From here on `getMime`
    // succeeds too, although the same call gave 7 above, so its answer depends on which getters
    // ran before it.
    EXPECT_EQ(metadata->getSectionKicker(out), 0);
    EXPECT_EQ(text(out), "K");
    EXPECT_EQ(metadata->getMime(out), 0);
    EXPECT_EQ(text(out), "text/html");
    bool video = false;
    EXPECT_EQ(metadata->hasVideo(video), 0);
    EXPECT_TRUE(video);
    // Missing from both sources, so it is still 7. The count of 1 after it shows that the data was
    // loaded once and that a miss does not load it again.
    EXPECT_EQ(metadata->getSectionDescription(out), 7);
    EXPECT_EQ(book.recording->auxiliaryRequests, 1);
    // The fragment's own properties only.
    PropertyValue kicker;
    EXPECT_EQ(metadata->getPropertyByName("section_kicker", kicker), 13);
}

TEST_P(SectionMetadataCreatorTest, StringsAreNotRenamed) {
    std::shared_ptr<SectionMetadata> metadata;
    ASSERT_EQ(read("{section_author: \"A. Writer\"}", metadata), 0);
    qzds::ImmutableString author;
    ASSERT_EQ(metadata->getSectionAuthor(author), 0);
    EXPECT_EQ(text(author), "A. Writer");
}

TEST_P(SectionMetadataCreatorTest, FailureLeavesTheCallerAlone) {
    auto previous = std::make_shared<SectionMetadata>(&book, 1);
    // In the second input a valid title precedes the bad field; nothing of it may reach the
    // caller.
    for (char const* ion : {"", "{section_title: \"x\", bad: vzt_id::\"\"}"}) {
        std::shared_ptr<SectionMetadata> metadata = previous;
        EXPECT_EQ(read(ion, metadata), 4) << ion;
        EXPECT_EQ(metadata, previous);
    }
}

INSTANTIATE_TEST_SUITE_P(BothForms, SectionMetadataCreatorTest,
                         ::testing::Values(Form::Text, Form::Binary),
                         [](auto const& info) { return formName(info.param); });

}  // namespace
}  // namespace moretest
