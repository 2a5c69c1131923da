// The blank window module: one whole-screen window, shown while the module is loaded.
#include <stdlib.h>

#include <shaltor.h>

namespace {

struct BlankHolder {
    Window window;
};

int ignoreX11(ShaltorModule*, XEvent*, void*) {
    return 0;
}

char* noAnswer(ShaltorModule*, ShaltorZelmRequest*, ShaltorConf*) {
    return nullptr;
}

}  // namespace

extern "C" {

ShaltorSipcCallback sipcCallbacks[1] = {{nullptr, nullptr, nullptr, nullptr, nullptr}};
int sipcCallbackNum = 0;
ShaltorX11Callback x11Callback = {ExposureMask, ignoreX11};
ShaltorZelmHandler zelmCallback = noAnswer;

int init(ShaltorModule* module, void** data) {
    auto* holder = static_cast<BlankHolder*>(calloc(1, sizeof(BlankHolder)));
    if (!holder) return 12;
    shaltor_image_get_window(module, &holder->window, "blankBackground", SHALTOR_WINDOW_APPLICATION,
                             255);
    if (holder->window) shaltor_image_window_bringup(module, holder->window);
    *data = holder;
    return 0;
}

int deinit(ShaltorModule* module, void* data) {
    auto* holder = static_cast<BlankHolder*>(data);
    if (!holder) return 0;
    if (holder->window) shaltor_image_window_destroy(module, holder->window);
    free(holder);
    return 0;
}

}  // extern "C"
