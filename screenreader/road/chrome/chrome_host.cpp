// The chrome's process on the screen reader's road: the system chrome on the bus and the X server
// the test gives it (SIPC_BUS_ADDRESS, DISPLAY, QZ_TEST_ROOT), with the one case window the test
// names on its command line, until it is asked to stop (SIGTERM).
#include <fluvan.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/prctl.h>

#include "FontLibraryLeaks.h"

namespace {

gboolean onTerminate(gpointer) {
    gtk_main_quit();
    return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);  // the chrome never outlives the test
    if (argc != 2) return 2;
    gtk_init(&argc, &argv);
    g_unix_signal_add(SIGTERM, onTerminate, nullptr);
    initFluvan("com.vexo33.fluvan", 0);
    // As a client's "customDialog" request or a page's showDialog opens it.
    fluvanAlertDialog(argv[1], nullptr, "{}", "dialog");
    gtk_main();
    cleanupFluvan();
    return 0;
}

// The engine's own allocations are told apart by their callers, so allocation stacks are walked
// in full: the engine is built without frame pointers, and the quick walk stops inside it.
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}

// Kept by the engine for the process's life where the leak checker does not look; and what the
// font libraries keep.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:JSC::JSGlobalObject::init\nleak:WTF::AtomStringImpl::add\n"
           "leak:JSC::LinkBuffer::linkCode\n" QZ_FONT_LIBRARY_LEAKS;
}
