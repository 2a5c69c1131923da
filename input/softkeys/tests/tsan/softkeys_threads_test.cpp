// The messaging thread's getters and widget queries while the GTK thread switches languages,
// opens, draws and closes: every shared field is read under g_mutex.

#include <gtest/gtest.h>
#include <atomic>
#include <thread>

#include "kb_test_env.h"
#include "sipc.h"

using namespace kbtest;

// Pango starts a fontconfig thread of its own; what those uninstrumented libraries call in the
// C library (their locks, their allocations) is not followed, while a data race on a stack
// through them is still reported. Drawing a key's label also
// read-locks a reader-writer lock that GLib made and keeps for itself, which the checker takes to
// be write-locked even with the messaging thread stopped; the report is about that lock's state,
// not about our data.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libfontconfig.so\ncalled_from_lib:libpangoft2-1.0.so\n"
           "mutex:g_rw_lock_reader_lock\n";
}

TEST(Threads, GettersAndQueriesRunBesideLanguageSwitchesAndDraws) {
    resetKeyboard();
    ASSERT_EQ(lang_set_languages("en_US:de"), 0);
    clientSetInt("dumpWidget", 1);
    std::atomic<bool> stop{false};
    std::atomic<int> answers{0};
    std::thread reader([&] {
        SipcHandleStruct* h = SipcOpenNoName();
        while (!stop) {
            for (const char* p : {"language", "languages", "bounds", "preedit", "keyboard_language",
                                  "appID", "rescan"}) {
                char* value = nullptr;
                if (SipcGetStringProperty(h, KB_SERVICE_NAME, p, &value) == sipcErrNone) ++answers;
                SipcFreeString(value);
            }
            int height = 0;
            SipcGetIntProperty(h, KB_SERVICE_NAME, "height", &height);
            SipcHasharrayHandleStruct* in = SipcHasharrayNew(h);
            int index = 0;
            SipcHasharrayAddHash(in, &index);
            SipcHasharrayPutString(in, index, "mode", "list_and_query_widgets");
            SipcHasharrayHandleStruct* out = nullptr;
            SipcAccessHasharrayProperty(h, KB_SERVICE_NAME, "uiQueryHash", in, &out);
            if (out) SipcHasharrayDestroy(out);
            SipcHasharrayDestroy(in);
        }
        SipcClose(h);
    });
    for (int i = 0; i < 20; ++i) {
        openKeyboard("abc", 1);
        lang_set_language(i % 2 ? "en_US" : "de");
        keyboard_draw_keyboard(globals.drawing_area, globals.pixmap);
        closeKeyboard();
    }
    stop = true;
    reader.join();
    EXPECT_GT(answers.load(), 0);
    clientSetInt("dumpWidget", 0);
    resetKeyboard();
}
