// Loader chains over a folder and an archive: canonical paths, containment, errors.
#include <gtest/gtest.h>
#include <unistd.h>

#include "ContentTestSupport.h"
#include "webappcontent/FileLoader.h"
#include "webappcontent/LocalizedLoader.h"
#include "webappcontent/ZipLoader.h"

namespace webappcontent_test {
namespace {

using namespace quorin::qwa;
using content::FeatureWidgetContentLoaderFactory;
using content::QuorinContentLoaderFactory;

// Runs complete loader chains, the widget and folder factories, ZipLoader and the DOS date
// conversions against real files in a scratch folder. Contents are compared through take, where
// "<null>" stands for a refused or absent path, and failures through messageOf, which turns an
// exception into its text. The tests thus tell apart three outcomes: content, no stream, and an
// error with a given message.
std::string messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    // Reaching this point means nothing was thrown; the marker makes a comparison with an expected
    // message fail readably.
    return "<no error>";
}

TEST(LoaderChain, FolderChainServesCanonicalPathsInsideOnly) {
    Scratch s;
    s.file("app/index.html", "hello");
    s.file("app/sub/a.txt", "a");
    s.file("secret.txt", "outside");
    // The link lies inside "app" but its target lies outside, so the test covers containment after
    // links are resolved as well as plain ".." paths.
    ASSERT_EQ(0, symlink(s.path("secret.txt").c_str(), s.path("app/link.txt").c_str()));
    auto chain = QuorinContentLoaderFactory().create(s.uri("app").c_str());
    EXPECT_EQ("hello", take(chain->get("index.html")));
    // Leading slashes are dropped, and a path of nothing but slashes names no content.
    EXPECT_EQ("hello", take(chain->get("///index.html")));
    EXPECT_EQ("<null>", take(chain->get("/")));
    EXPECT_EQ("<null>", take(chain->get("../secret.txt")));
    EXPECT_EQ("<null>", take(chain->get("link.txt")));
    EXPECT_EQ("<null>", take(chain->get("missing.html")));
    EXPECT_FALSE(chain->exists("."));
    EXPECT_TRUE(chain->exists("sub//a.txt"));
    // A folder inside the root is an error, whereas an absent or outside path quietly gives null.
    EXPECT_THROW(chain->get("sub"), std::runtime_error);
    // The file was just written, so its time must be far above 1000000000, a moment in 2001; a
    // zero or unset time would fail.
    EXPECT_GT(chain->getInfo("index.html")->getLastModifiedTime(), 1000000000);
    EXPECT_EQ("path", messageOf([&] { chain->exists(nullptr); }));
}

TEST(LoaderChain, FactoriesCheckTheContentKind) {
    Scratch s;
    s.file("dir/x", "");
    writeZip(s.path("widget.pvx"), {{"index.html", "w"}});
    // All of these are real archives, so a refusal below can only come from the name, not from the
    // content.
    for (const char* name : {"widget.PVX", "widget.pvx.bak", "widget.", ".pvx"})
        writeZip(s.path(name), {{"index.html", "w"}});
    const std::string unsupported = "Unsupported content path for application content, aborting.";
    FeatureWidgetContentLoaderFactory widgets;
    EXPECT_EQ(unsupported, messageOf([&] { widgets.create(s.uri("dir").c_str()); }));
    for (const char* name : {"widget.PVX", "widget.pvx.bak", "widget."})
        EXPECT_EQ(unsupported, messageOf([&] { widgets.create(s.uri(name).c_str()); })) << name;
    // A name consisting of the extension alone still counts as a widget.
    EXPECT_TRUE(widgets.isWidget(s.path(".pvx").c_str()));
    // The folder factory refuses a regular file with the same message that the widget factory
    // gives for a folder.
    EXPECT_EQ(unsupported,
              messageOf([&] { QuorinContentLoaderFactory().create(s.uri("widget.pvx").c_str()); }));
    for (const char* uri : {"http://example.com/app", "not a uri"}) {
        EXPECT_EQ("Content uri did not resolve to a valid local path.",
                  messageOf([&] { widgets.create(uri); }));
        EXPECT_EQ("Content uri did not resolve to a valid local path.",
                  messageOf([&] { QuorinContentLoaderFactory().create(uri); }));
    }
    auto chain = widgets.create(s.uri("widget.pvx").c_str());
    // ZipLoader itself refuses a leading slash in isContainedName, so this passes only if the
    // chain strips it first.
    EXPECT_EQ("w", take(chain->get("/index.html")));
    EXPECT_EQ("<null>", take(chain->get("///")));
    // The extension is right, so the name check passes and the message comes from ZipLoader's
    // constructor.
    s.file("broken.pvx", "not a zip");
    EXPECT_EQ("unable to open zip file " + s.path("broken.pvx"),
              messageOf([&] { widgets.create(s.uri("broken.pvx").c_str()); }));
}

TEST(ZipLoader, EntriesDatesAndStreams) {
    Scratch s;
    writeZip(s.path("w.pvx"), {{"index.html", "page", 0x21A0000ul},
                               {"early.txt", "e", 0},
                               {"late.txt", "l", 0xFFFFFFFFul},
                               {"../escape.txt", "x"}});
    ZipLoader loader(s.path("w.pvx").c_str());
    EXPECT_TRUE(loader.exists("index.html"));
    EXPECT_FALSE(loader.exists("Index.html"));
    EXPECT_FALSE(loader.exists("../escape.txt"));
    EXPECT_EQ("<null>", take(loader.get("../escape.txt")));
    // The entry's date is below kFirstDosTime and is raised to 1980-01-01 UTC: 3652 days of 86400
    // seconds make 315532800.
    EXPECT_EQ(315532800, loader.getInfo("early.txt")->getLastModifiedTime());
    EXPECT_EQ(2147483644, loader.getInfo("late.txt")->getLastModifiedTime());
    EXPECT_EQ(nullptr, loader.getInfo("none"));
    GInputStream* first = loader.get("index.html");
    // Both streams are open before either is read, which shows that they share no read position.
    GInputStream* second = loader.get("index.html");
    EXPECT_EQ("page", take(first));
    EXPECT_EQ("page", take(second));

    GError* error = nullptr;
    GInputStream* stream =
        g_zip_entry_input_stream_new(s.path("w.pvx").c_str(), "index.html", &error);
    ASSERT_NE(nullptr, stream);
    EXPECT_EQ(-1, g_zip_entry_input_stream_read(stream, nullptr, 4, nullptr, &error));
    ASSERT_NE(nullptr, error);
    EXPECT_EQ(-105, error->code);
    // GLib wants a null error before each call that may set one, so it is cleared before the next
    // use.
    g_clear_error(&error);
    g_object_unref(stream);
    EXPECT_EQ(nullptr, g_zip_entry_input_stream_new(s.path("w.pvx").c_str(), "nope", &error));
    EXPECT_EQ(-101, error->code);
    g_clear_error(&error);
}

TEST(ZipLoader, DosDateConversions) {
    struct Case {
        unsigned long dos;
        time_t unix;
    };
    // 0x200000 has month 1 but day 0, and is expected to give the same time as the first valid
    // date, 0x210000.
    const Case toUnix[] = {{0x210000ul, 315532800}, {0x200000ul, 315532800}};
    for (const Case& c : toUnix) EXPECT_EQ(c.unix, fatDateTimeToUnixTime(c.dos)) << c.dos;
    EXPECT_EQ(0x210000ul, unixTimeToFatDateTime(315532800));
    // DOS time counts in steps of two seconds, so the odd second is dropped; the time 0, before
    // 1980, is raised to the first date.
    EXPECT_EQ(0x210000ul, unixTimeToFatDateTime(315532801));
    EXPECT_EQ(0x210000ul, unixTimeToFatDateTime(0));
    EXPECT_EQ(2147483644, fatDateTimeToUnixTime(0x743319C2ul));
}

}  // namespace
}  // namespace webappcontent_test
