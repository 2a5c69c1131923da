// The manifest: written with the manifest writer in both encodings and read back, and the
// reader's handling of other values.
#include <gtest/gtest.h>

#include <cstring>

#include "FragmentIon.h"
#include "TestBook.h"
#include "fragments/ManifestReader.h"
#include "qzio/InputStreams.h"
#include "qzio/OutputStreams.h"
#include "writers/ManifestWriter.h"

namespace {

using qzsdk::Manifest;

// result has no default, so read() must set it. The -1 in version shows when no manifest was
// handed out, since a manifest without a version gives 0.
struct Read {
    int result;
    std::int64_t version = -1;
    std::string type, name;
};

Read read(std::shared_ptr<qzio::__ISimpleIStream> const& stream) {
    std::shared_ptr<Manifest> manifest;
    Read out;
    out.result = qzsdk::readManifest(stream, manifest);
    // Tests the pointer and not the result, because a read that fails halfway can still hand out a
    // manifest with the fields read so far.
    if (manifest) {
        manifest->getVersion(out.version);
        manifest->getStorageType(out.type);
        manifest->getContentName(out.name);
    }
    return out;
}

// The Ion string only points at the characters and does not copy them, so s must outlive it. The
// callers pass string literals.
_ion_string text(char const* s) {
    _ion_string out;
    ion_string_assign_cstr(&out, s, static_cast<int32_t>(std::strlen(s)));
    return out;
}

TEST(ManifestRoundTrip, WrittenManifestReadsBack) {
    fragtest::initBookLibrary();
    for (int binary : {0, 1}) {
        auto bytes = std::make_shared<std::vector<unsigned char>>();
        std::shared_ptr<qzsdk::ManifestWriter> writer;
        _ion_writer_options options{};
        // 0 writes Ion text and 1 writes binary, so the loop covers both encodings.
        options.binary_output = binary;
        // The output stream shares the bytes vector with the test, which reads the result from it
        // later.
        ASSERT_EQ(qzsdk::ManifestWriter::createManifestWriter(
                      writer, std::make_shared<qzio::__SimpleOStream_SharedBuffer>(bytes), options),
                  0);
        _ion_string annotation = text("digital_content_manifest"), version = text("version"),
                    type = text("storage_type"), name = text("digital_content_name");
        // The annotation has to be given before the container is opened so that it lands on the
        // struct. The reader passes over a struct without it, as the test below shows.
        ASSERT_EQ(writer->addAnnotation(&annotation), 0);
        ASSERT_EQ(writer->startContainer(tid_STRUCT), 0);
        ASSERT_EQ(writer->writeInt64(&version, 3), 0);
        // The lengths are given by hand and leave out the terminating zero: 14 characters here and
        // 8 for the content name.
        ASSERT_EQ(writer->writeString(&type, "localSqlLiteDB", 14), 0);
        ASSERT_EQ(writer->writeString(&name, "book.vzb", 8), 0);
        ASSERT_EQ(writer->finishContainer(), 0);
        // The writer must be closed before the bytes are used, as it may hold back output until
        // then.
        ASSERT_EQ(writer->close(), 0);

        Read r = read(std::make_shared<qzio::__SimpleIStream_Buffer>(
            bytes->data(), static_cast<unsigned>(bytes->size()), true));
        EXPECT_EQ(r.result, 0) << binary;
        EXPECT_EQ(r.version, 3) << binary;
        EXPECT_EQ(r.type, "localSqlLiteDB") << binary;
        EXPECT_EQ(r.name, "book.vzb") << binary;
    }
}

TEST(ManifestReaderTest, OtherValuesAreSkipped) {
    fragtest::initBookLibrary();
    struct Case {
        char const* ion;
        int result;
        std::int64_t version;
        char const* type;
    };
    // Where no manifest struct is found the result is 0 and the version is 0, so an empty manifest
    // is handed out. A version given as a string is ignored while the type beside it is kept. An
    // annotated struct inside another is read too, giving 7. The text that breaks off gives 34 but
    // keeps version 5.
    Case const cases[] = {
        {"", 0, 0, ""},
        {"{version: 2, storage_type: \"x\"}", 0, 0, ""},
        {"other::{version: 2}", 0, 0, ""},
        {"digital_content_manifest::{version: \"2\", storage_type: \"x\"}", 0, 0, "x"},
        {"1 digital_content_manifest::{inner: digital_content_manifest::{version: 7}}", 0, 7, ""},
        {"digital_content_manifest::{version: 5, storage_type: ", 34, 5, ""},
    };
    for (Case const& c : cases) {
        Read r = read(fragtest::textFragment(c.ion));
        EXPECT_EQ(r.result, c.result) << c.ion;
        EXPECT_EQ(r.version, c.version) << c.ion;
        EXPECT_EQ(r.type, c.type) << c.ion;
    }
    std::shared_ptr<Manifest> none;
    // A null stream gives the same code as text that breaks off, but no manifest at all.
    EXPECT_EQ(qzsdk::readManifest(std::shared_ptr<qzio::__ISimpleIStream>(), none), 34);
    EXPECT_FALSE(none);
}

}  // namespace
