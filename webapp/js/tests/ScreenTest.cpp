// The device object and its e-ink screen object over a recording view-mode provider.
#include <vector>

#include "ScriptTestSupport.h"
#include "webappjs/ZIzaScreen.h"

namespace webappjs_test {
namespace {

using namespace quorin::qwa::jscore;

// Runs scripts against the device and screen objects and compares both the script's result and the
// calls that reach the provider. The recording provider stores what it is given, so that a later
// read in the same script returns it, and notes each setter call as text. The fixture keeps the
// shared pointers to provider and view, which lets a test end their lives by resetting them.
struct RecordingProvider : quorin::qwa::ZIzaViewModeProvider {
    std::vector<std::string> calls;
    unsigned threshold = 0;
    unsigned mode = 0;
    void setWindowRefreshThreshold(GtkWidget*, unsigned value) override {
        threshold = value;
        calls.push_back("threshold " + std::to_string(value));
    }
    unsigned getWindowRefreshThreshold() override { return threshold; }
    unsigned getRefreshMode() override { return mode; }
    void setRefreshMode(GtkWidget*, int value) override {
        mode = static_cast<unsigned>(value);
        calls.push_back("mode " + std::to_string(value));
    }
};

struct NoView : quorin::qwa::engine::WebView {
    quorin::qwa::engine::WebFrame* getMainFrame() const override { return nullptr; }
    quorin::qwa::engine::BackForwardList* getBackForwardList() const override { return nullptr; }
    GtkWidget* getWidget() const override { return nullptr; }
};

class ScreenTest : public ScriptTest {
  protected:
    // The base SetUp has to come first because it creates the context that newInstance needs.
    void SetUp() override {
        ScriptTest::SetUp();
        device = createDeviceClassForWindow(provider, view);
        setGlobal("device", device->newInstance(context));
        run("var s = device.zIza;");
    }
    // The screen class refers to these weakly, so resetting one here makes the next access from a
    // script fail.
    std::shared_ptr<RecordingProvider> provider = std::make_shared<RecordingProvider>();
    std::shared_ptr<NoView> view = std::make_shared<NoView>();
    std::shared_ptr<JSClassPruvetDevice> device;
};

const char* const kNotMode = "threw: com.pruvet.IllegalArgumentException: Not a valid mode";
const char* const kNotNumber =
    "threw: com.pruvet.IllegalArgumentException: argument should be a number";

TEST_F(ScreenTest, AssignmentsReachTheProvider) {
    struct Case {
        const char* script;
        const char* result;
        const char* call;  // null: the provider is not called
    };
    // The cases share one screen object, so a property set by one is still there in the next.
    // Inputs cover rounding (2.9 becomes mode 2), clamping (-3 becomes 0) and refusal, where the
    // provider must see no call.
    const Case cases[] = {
        {"s.windowRefreshThreshold = 0.5; s.windowRefreshThreshold", "50", "threshold 50"},
        {"s.windowRefreshThreshold = -3; s.windowRefreshThreshold", "0", "threshold 0"},
        {"s.windowRefreshThreshold = NaN; 1", "1", "threshold 0"},
        {"s.refreshMode = 2.9; s.refreshMode", "2", "mode 2"},
        {"s.refreshMode = 4", kNotMode, nullptr},
        {"s.refreshMode = -1", kNotMode, nullptr},
        {"s.refreshMode = NaN", kNotMode, nullptr},
        {"s.refreshMode = 1e300", kNotMode, nullptr},
        {"s.refreshMode = 'x'", kNotNumber, nullptr},
        {"s.other = 'x'", kNotNumber, nullptr},
        {"s.other = 5; s.other", "5", nullptr},
        {"s.REFRESH_MODE_MANUAL = 9; s.REFRESH_MODE_MANUAL", "3", nullptr},
        {"try { s.refreshMode = 7 } catch (e) { e.name }", "com.pruvet.IllegalArgumentException",
         nullptr},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so the list holds just the calls of the current script.
        provider->calls.clear();
        EXPECT_EQ(c.result, eval(c.script)) << c.script;
        EXPECT_EQ(c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{},
                  provider->calls)
            << c.script;
    }
    EXPECT_EQ("0|1|2", eval("s.REFRESH_MODE_AUTO + '|' + s.REFRESH_MODE_AUTO_MINIMAL + '|' + "
                            "s.REFRESH_MODE_AUTO_MAXIMAL"));
    // The assignment is ignored because zIza is read-only; otherwise the type would be "number".
    EXPECT_EQ("object", eval("device.zIza = 1; typeof device.zIza"));
}

TEST_F(ScreenTest, GoneViewOrProvider) {
    // Set directly on the provider, so the read below cannot get its 1 from an earlier assignment.
    provider->mode = 1;
    view.reset();
    // Reading needs only the provider and still works without the view, while the assignment that
    // follows needs both.
    EXPECT_EQ("1", eval("s.refreshMode"));
    EXPECT_EQ("threw: com.pruvet.IllegalStateException: Unable to access web view",
              eval("s.refreshMode = 2"));
    provider.reset();
    EXPECT_EQ("threw: com.pruvet.IllegalStateException: Unable to access view mode provider",
              eval("s.refreshMode"));
}

}  // namespace
}  // namespace webappjs_test
