// The manifest writer: texts for every name, both encodings, and refusal of missing names.
#include "writers/ManifestWriter.h"

#include <gtest/gtest.h>

#include <cstring>

#include "WriterHarness.h"

namespace qzsdk {
namespace {

using writertest::Output;

// Checks that ManifestWriter takes its field names, annotations and symbols as texts from the
// caller, refuses null ones, and finishes its output on close or destruction. This helper wraps a
// C string with its length for those calls. Each caller passes a literal, so the bytes outlive the
// writer.
_ion_string text(char const* s) {
    _ion_string out;
    ion_string_assign_cstr(&out, s, static_cast<int32_t>(std::strlen(s)));
    return out;
}

TEST(ManifestWriterTest, WritesNamesAsText) {
    Output out;
    std::shared_ptr<ManifestWriter> writer;
    ASSERT_EQ(ManifestWriter::createManifestWriter(writer, out.stream, writertest::textOptions()),
              0);
    _ion_string annotation = text("digital_content_manifest"), version = text("version"),
                type = text("storage_type"), name = text("digital_content_name"),
                kind = text("kind");
    // The annotation is added before the container starts because it applies to the next value
    // written.
    EXPECT_EQ(writer->addAnnotation(&annotation), 0);
    EXPECT_EQ(writer->startContainer(tid_STRUCT), 0);
    EXPECT_EQ(writer->writeInt64(&version, 2), 0);
    EXPECT_EQ(writer->writeString(&type, "localSqlLiteDB", 14), 0);
    EXPECT_EQ(writer->writeString(&name, "book.vzb", 8), 0);
    // writeSymbol takes no field argument, so the name is set by a separate call first. The same
    // text serves as name and value, giving kind:kind.
    EXPECT_EQ(writer->writeFieldName(&kind), 0);
    EXPECT_EQ(writer->writeSymbol(&kind), 0);
    EXPECT_EQ(writer->finishContainer(), 0);
    ASSERT_EQ(writer->close(), 0);
    EXPECT_EQ(out.text(),
              "digital_content_manifest::{version:2,storage_type:\"localSqlLiteDB\","
              "digital_content_name:\"book.vzb\",kind:kind}");
}

TEST(ManifestWriterTest, MissingNamesAndTextsFail) {
    Output out;
    std::shared_ptr<ManifestWriter> writer;
    ASSERT_EQ(ManifestWriter::createManifestWriter(writer, out.stream, writertest::textOptions()),
              0);
    EXPECT_EQ(writer->startContainer(tid_STRUCT), 0);
    // The refused calls run inside an open struct; the empty struct expected at the end shows that
    // they leave nothing behind and that the writer stays usable.
    EXPECT_EQ(writer->writeInt64(nullptr, 5), ManifestWriter::kWriteFailed);
    EXPECT_EQ(writer->writeString(nullptr, "x", 1), ManifestWriter::kWriteFailed);
    EXPECT_EQ(writer->writeSymbol(nullptr), ManifestWriter::kWriteFailed);
    EXPECT_EQ(writer->addAnnotation(nullptr), ManifestWriter::kWriteFailed);
    EXPECT_EQ(writer->finishContainer(), 0);
    ASSERT_EQ(writer->close(), 0);
    EXPECT_EQ(out.text(), "{}");
    // A second close is an error, not a harmless repeat.
    EXPECT_EQ(writer->close(), ManifestWriter::kWriteFailed);
    std::shared_ptr<ManifestWriter> none;
    EXPECT_EQ(ManifestWriter::createManifestWriter(none, nullptr, writertest::textOptions()),
              ManifestWriter::kWriteFailed);
    EXPECT_FALSE(none);
}

TEST(ManifestWriterTest, DestructorClosesAnOpenWriter) {
    Output out;
    {
        std::shared_ptr<ManifestWriter> writer;
        ASSERT_EQ(
            ManifestWriter::createManifestWriter(writer, out.stream, writertest::textOptions()), 0);
        EXPECT_EQ(writer->writeStringValue("kept", 4), 0);
    }
    EXPECT_EQ(out.text(), "\"kept\"");
}

}  // namespace
}  // namespace qzsdk
