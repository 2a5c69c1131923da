// The framework's extension elements.
#include <gtest/gtest.h>

#include <syslogcap.h>

#include "ConfigTestSupport.h"
#include "webapp_testhost.h"
#include "webapputil/HostSymbols.h"

using namespace webappconfig_test;

// Parses widget documents that hold the framework's own extension elements and checks the
// settings, error texts and log output that result. Each test wraps its markup with widget(),
// hands it to parseDoc() and reads the getters of the returned configuration. Tests that look at
// an error text make their own parser and pass it in, because getLastError() is read from the
// parser. The log mask and the screen density are shared between tests, so a test that changes one
// sets it again at its end.
TEST(ExtensionElements, EveryElementInOneDocument) {
    // Done before the parse, which writes the log line looked up at the end; clear() leaves only
    // this document's lines to search.
    g_vexo33_log_mask = 0x8000;
    syslogcap::clear();
    auto c = parseDoc(widget(
        "<pruvet:cookiejar><pruvet:asset key='persistent' value='true'/>"
        "<pruvet:asset key='useAccessToken' value='true'/></pruvet:cookiejar>"
        "<pruvet:auth><pruvet:asset key='any' value='token'/></pruvet:auth>"
        "<pruvet:network><pruvet:asset key='user-agent' value='UA'/>"
        "<pruvet:asset key='maxConnections' value='32'/><pruvet:errorPage src='err.html'/>"
        "<pruvet:asset key='overrideProxy' value='p:1'/></pruvet:network>"
        "<pruvet:gestures><pruvet:param name='flick' value='yes' "
        "properties='fast'/></pruvet:gestures>"
        "<pruvet:permissions><pruvet:permission name='camera'/>"
        "<pruvet:permission name='gps' value='no'/></pruvet:permissions>"
        "<pruvet:chrome><pruvet:asset key='configureSearchBar' value='none'/></pruvet:chrome>"
        "<pruvet:settings><pruvet:setting name='internetRequired' value='yes'/>"
        "<pruvet:setting name='saveContext' value='no'/>"
        "<pruvet:setting name='zoomFactor' value='1.5x'/></pruvet:settings>"
        "<pruvet:messaging><pruvet:app name='com.a' value='yes'/>"
        "<pruvet:app name='com.b' value='no'/></pruvet:messaging>"
        "<pruvet:resources><pruvet:asset key='LocalStorageQuota' value='1024'/>"
        "<pruvet:asset key='DatabaseStorage' value='yes'/>"
        "<pruvet:asset key='ApplicationCacheLoadDelay' value='2.5'/>"
        "<pruvet:asset key='Custom' value='c'/></pruvet:resources>"
        "<pruvet:export resource='a.js'/>"));
    EXPECT_TRUE(c->getCookieJarSettings().persistent);
    EXPECT_TRUE(c->getCookieJarSettings().useAccessToken);
    // The value 'token' gives mode 1, against 0 in an untouched configuration.
    EXPECT_EQ(1, c->getQuorAuthMode());
    EXPECT_EQ(std::list<std::string>{"UA"}, c->getNetSettings().userAgents);
    EXPECT_EQ(32u, c->getNetSettings().maxConnections);
    EXPECT_EQ("err.html", c->getNetSettings().errorPage);
    EXPECT_EQ("p:1", c->getNetSettings().overrideProxy);
    EXPECT_TRUE(c->getGestureSettings().flick.enabled);
    EXPECT_EQ("fast", c->getGestureSettings().flick.properties);
    EXPECT_TRUE(c->getAppPermissions().at("camera"));
    EXPECT_FALSE(c->getAppPermissions().at("gps"));
    EXPECT_EQ("none", c->getChromeSettings());
    EXPECT_TRUE(c->getAppSettings().internetRequired);
    EXPECT_FALSE(c->getAppSettings().saveContext);
    // Text after the number is ignored: '1.5x' gives 1.5.
    EXPECT_FLOAT_EQ(1.5f, c->getAppSettings().zoomFactor);
    EXPECT_TRUE(c->getMessagingPermissions().at("com.a"));
    EXPECT_FALSE(c->getMessagingPermissions().at("com.b"));
    EXPECT_EQ(1024u, c->getLocalResources().LocalStorageQuota);
    EXPECT_TRUE(c->getLocalResources().DatabaseStorage);
    EXPECT_DOUBLE_EQ(2.5, c->getLocalResources().ApplicationCacheLoadDelay);
    // A key without a field of its own lands in the other map.
    EXPECT_EQ("c", c->getLocalResources().other.at("Custom"));
    // This export names only a resource, which serves as both map key and path.
    EXPECT_EQ("a.js", c->getExports().at("a.js").resourcePath);
    auto texts = syslogcap::texts();
    // The whole message is compared, prefix and application id included, so a change to the log
    // format breaks this check.
    EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(),
                                     std::string("D ") + APP_ID +
                                         ":TamareloConfigParser::processNetwork:src = err.html:"));
    g_vexo33_log_mask = 0;
}

TEST(ExtensionElements, LaterValuesAndResets) {
    TamareloConfigParser parser = makeParser();
    auto c = parseDoc(
        parser,
        widget("<pruvet:network><pruvet:asset key='enableCaching' value='true'/>"
               "<pruvet:asset key='enableCaching' value='false'/></pruvet:network>"
               "<pruvet:cookiejar><pruvet:asset key='persistent' value='true'/>"
               "<pruvet:asset key='persistent' value='false'/></pruvet:cookiejar>"
               "<pruvet:gestures><pruvet:param name='hold' value='yes'/></pruvet:gestures>"
               "<pruvet:gestures><pruvet:param name='flick' value='yes'/></pruvet:gestures>"
               "<pruvet:chrome><pruvet:asset key='configureSearchBar' value='x'/></pruvet:chrome>"
               "<pruvet:chrome/><pruvet:export resource='r'/><pruvet:export resource='r'/>"
               "<pruvet:export/>"));
    // A repeated enableCaching overwrites: true, then false, leaves false.
    EXPECT_FALSE(c->getNetSettings().enableCaching);
    // Unlike enableCaching, persistent is not cleared by a later false; it stays true once set.
    EXPECT_TRUE(c->getCookieJarSettings().persistent);
    // A second gestures element starts afresh: it names only flick, so the hold enabled by the
    // first is gone.
    EXPECT_FALSE(c->getGestureSettings().hold.enabled);
    EXPECT_TRUE(c->getGestureSettings().flick.enabled);
    // The empty second chrome element drops 'x' and brings back the default.
    EXPECT_EQ("system", c->getChromeSettings());
    // Both exports of 'r' share one entry; the one without a resource adds nothing and leaves the
    // error below.
    EXPECT_EQ(1u, c->getExports().size());
    EXPECT_EQ("Missing or invalid resource element", parser.getLastError());
}

TEST(ExtensionElements, ErrorsEndTheElementOnly) {
    TamareloConfigParser parser = makeParser();
    auto c = parseDoc(
        parser,
        widget("<pruvet:cookiejar><pruvet:asset key='useDeviceCookies' value='true'/><pruvet:x/>"
               "<pruvet:asset key='persistent' value='true'/></pruvet:cookiejar>"));
    // The asset before pruvet:x is already applied and is kept; the one after it has no effect, so
    // persistent keeps its default.
    EXPECT_TRUE(c->getCookieJarSettings().useDeviceCookies);
    EXPECT_FALSE(c->getCookieJarSettings().persistent);
    EXPECT_EQ("pruvet:cookiejar is missing pruvet:asset element ", parser.getLastError());
    // The same parser goes on to further documents. Each step expects a different text, so a
    // message left by an earlier step cannot satisfy a later check.
    c = parseDoc(parser, widget("<pruvet:auth><pruvet:asset key='k' value='cert'/></pruvet:auth>"));
    EXPECT_EQ(0, c->getQuorAuthMode());
    EXPECT_EQ("Invalid certification key: ", parser.getLastError());
    c = parseDoc(parser, widget("<pruvet:settings><pruvet:setting name='x'/></pruvet:settings>"));
    EXPECT_EQ("pruvet:settings, missing attributes for pruvet:settings element\n",
              parser.getLastError());
    c = parseDoc(parser, widget("<pruvet:resources><pruvet:asset key='ApplicationCacheLoadDelay' "
                                "value='-1'/></pruvet:resources>"));
    EXPECT_EQ("Invalid ApplicationCacheLoadDelay: -1", parser.getLastError());
    // An empty number is not just noted as a last error: the exception leaves the parse and the
    // caller gets no configuration.
    try {
        parseDoc(parser, widget("<pruvet:network><pruvet:asset key='maxConnections' value=''/>"
                                "</pruvet:network>"));
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ("input", e.what());
    }
}

TEST(ExtensionElements, DefaultFontSizeAndDensity) {
    webapp_testhost::setScreenDpi(300, true);
    const char* generic = "<pruvet:setting name='defaultFontSize' value='12'/>";
    const char* density = "<pruvet:setting name='defaultFontSize300' value='14'/>";
    // Both orders must give 14: the name ending in the current density, 300, beats the generic one
    // whether it comes first or last.
    for (const std::string& body :
         {std::string(generic) + density, std::string(density) + generic}) {
        auto c = parseDoc(widget("<pruvet:settings>" + body + "</pruvet:settings>"));
        EXPECT_EQ(14, c->getAppSettings().defaultFontSize) << body;
    }
    webapp_testhost::setScreenDpi(0, false);
    auto c = parseDoc(widget(std::string("<pruvet:settings>") + generic +
                             "<pruvet:setting name='defaultFontSize' value='16'/>"
                             "<pruvet:setting name='minimumFontSize' value='-2'/>"
                             "</pruvet:settings>"));
    // Among generic settings the last wins: 12, then 16, gives 16.
    EXPECT_EQ(16, c->getAppSettings().defaultFontSize);
    // The -2 reads back as -1, which is also the default, so the two cases look alike to a caller.
    EXPECT_EQ(-1, c->getAppSettings().minimumFontSize);
    webapp_testhost::setScreenDpi(300, true);
}

TEST(ExtensionElements, DebugSettingRaisesTheLogMaskInDeveloperBuilds) {
    // Starting from 0 means that a changed mask can only come from the parse.
    g_vexo33_log_mask = 0;
    auto c =
        parseDoc(widget("<pruvet:settings><pruvet:setting name='debug' value='yes'/>"
                        "</pruvet:settings>"));
    EXPECT_TRUE(c->getAppSettings().debug);
#if QWA_DEVELOPER_BUILD
    // The debug setting is stored in both kinds of build; the build flag decides only whether the
    // mask changes too.
    EXPECT_EQ(0x0FFFFFFEu, g_vexo33_log_mask);
#else
    EXPECT_EQ(0u, g_vexo33_log_mask);
#endif
    g_vexo33_log_mask = 0;
}
