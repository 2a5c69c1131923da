// A view's own pages: file: addresses of this machine whose paths are their own real paths
// below the folder, whatever their query and fragment; anything else is another address.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "chrome_env.h"
#include "page_address.h"

namespace {

// Builds a small tree with a page folder, a sibling whose name only begins the same, an unrelated
// folder and a link, then checks a table of addresses against the folder realFolder returned. That
// call has to come after the files exist, because it resolves real paths. Each row pairs an
// address with whether isBelow should accept it, and the last checks cover null and empty input.
TEST(PageAddress, OnlyRealPathsBelowTheFolderAreTheViewsOwn) {
    const std::string root = chrometest::testRoot() + "/addresses";
    chrometest::writeRootFile("/addresses/pages/page.html", "");
    chrometest::writeRootFile("/addresses/pages/sub/deep.html", "");
    chrometest::writeRootFile("/addresses/pages2/page.html", "");
    chrometest::writeRootFile("/addresses/elsewhere/page.html", "");
    std::string link = root + "/pages/link.html";
    // Removes a link left by an earlier run, which would make symlink fail.
    unlink(link.c_str());
    ASSERT_EQ(symlink((root + "/pages/page.html").c_str(), link.c_str()), 0);
    std::string folder = pageaddr::realFolder((root + "/pages").c_str());
    // The closing slash matters: without it, /pages2/page.html would also begin with the folder's
    // path.
    ASSERT_EQ(folder, root + "/pages/");
    const std::string own = "file://" + root + "/pages/";
    // %2E%2E between real slashes acts as "..", so sub/%2E%2E/page.html is pages/page.html and
    // accepted. An escaped slash is refused even when, as in sub/..%2Fpage.html, it would lead
    // back into the folder.
    const struct {
        std::string uri;
        bool below;
    } rows[] = {
        {own + "page.html", true},
        {own + "sub/deep.html", true},
        {own + "page.html?from=bar#top", true},
        {own + "page.html?x=/../../elsewhere/page.html#/../..", true},
        {"file://localhost" + root + "/pages/page.html", true},
        {"FILE://" + root + "/pages/page.html", true},
        {own + "sub/..%2Fpage.html", false},
        {own + "sub/%2E%2E/page.html", true},
        {own + "..%2F..%2Faddresses%2Felsewhere%2Fpage.html", false},
        {own + "page.html%3Fx", false},
        {own + "page.html%00.png", false},
        {own + "link.html", false},
        {own + "missing.html", false},
        {own, false},
        {"file://" + root + "/pages2/page.html", false},
        {"file://" + root + "/elsewhere/page.html?" + root + "/pages/page.html", false},
        {"file://elsewhere" + root + "/pages/page.html", false},
        {"file://user@localhost" + root + "/pages/page.html", false},
        {"http://127.0.0.1/" + root + "/pages/page.html", false},
        {"about:blank", false},
        {"data:text/html,x", false},
        {"blob:file:///" + root + "/pages/page.html", false},
        {"", false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(pageaddr::isBelow(folder, row.uri.c_str()), row.below) << row.uri;
    EXPECT_FALSE(pageaddr::isBelow(folder, nullptr));
    EXPECT_FALSE(pageaddr::isBelow("", (own + "page.html").c_str()));
    // A path that names a file gives "", and an empty folder has nothing below it.
    EXPECT_EQ(pageaddr::realFolder((root + "/pages/page.html").c_str()), "");
}

}  // namespace
