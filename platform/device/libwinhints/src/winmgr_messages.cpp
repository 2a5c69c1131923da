// Client messages to the window manager: flash triggers and region flashes.
#include <string.h>

#include "winhints.h"

namespace {

// Packs each request into a small byte array and sends it to the root window as an X client
// message. Numbers wider than a byte are written low byte first, because format 8 data is passed
// on without byte swapping. The public functions differ only in message name and layout;
// prvSendClientMessage checks the arguments, builds the event and sends it.
void putLe16(unsigned char* p, int v) {
    p[0] = static_cast<unsigned char>(v & 0xff);
    p[1] = static_cast<unsigned char>((v >> 8) & 0xff);
}

}  // namespace

extern "C" {

int prvSendClientMessage(Display* display, Window window, const char* type,
                         const unsigned char* payload, int length) {
    if (!display || !window) return 1;
    // A client message has room for 20 data bytes, so a longer payload would overrun data.b in the
    // memcpy.
    if (length < 0 || length > 20) return 1;
    XEvent event;
    // Payloads are often shorter than 20 bytes, and the rest then goes out as zeros.
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    // False asks the server to create the atom if it does not exist, so the name need not be
    // registered first.
    event.xclient.message_type = XInternAtom(display, type, False);
    event.xclient.format = 8;
    memcpy(event.xclient.data.b, payload, static_cast<size_t>(length));
    // The event goes to the root of screen 0 with the substructure masks, the way window managers
    // receive requests; the window it concerns travels inside the event.
    if (XSendEvent(display, RootWindow(display, 0), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event) == 0)
        return 3;
    // Xlib buffers requests, so without the flush the message could wait until the program's next
    // X call.
    XFlush(display);
    return 0;
}

int win_mgr_utils_create_flash_trigger_with_flags(Display* display, Window window, int type,
                                                  int fidelity, int wait, int afterDamage, int x,
                                                  int y, int w, int h, uint32_t flags) {
    // Two single bytes, six 16-bit values and four flag bytes make 2 + 12 + 4 = 18.
    unsigned char p[18];
    p[0] = static_cast<unsigned char>(type);
    p[1] = static_cast<unsigned char>(fidelity);
    putLe16(p + 2, wait);
    putLe16(p + 4, afterDamage);
    putLe16(p + 6, x);
    putLe16(p + 8, y);
    putLe16(p + 10, w);
    putLe16(p + 12, h);
    for (int i = 0; i < 4; ++i) p[14 + i] = static_cast<unsigned char>(flags >> (8 * i));
    return prvSendClientMessage(display, window, "vexo33_create_trigger", p, 18);
}

int win_mgr_utils_create_flash_trigger(Display* display, Window window, int type, int fidelity,
                                       int wait, int afterDamage, int x, int y, int w, int h) {
    return win_mgr_utils_create_flash_trigger_with_flags(display, window, type, fidelity, wait,
                                                         afterDamage, x, y, w, h, 0);
}

int win_mgr_utils_clear_flash_trigger(Display* display, Window window, int type) {
    unsigned char p[1] = {static_cast<unsigned char>(type)};
    return prvSendClientMessage(display, window, "vexo33_clear_trigger", p, 1);
}

int win_mgr_utils_flash_region(Display* display, Window window, int fidelity, int x, int y, int w,
                               int h) {
    // Four 16-bit values and the fidelity byte make 9; fidelity comes last here, unlike in the
    // trigger message.
    unsigned char p[9];
    putLe16(p, x);
    putLe16(p + 2, y);
    putLe16(p + 4, w);
    putLe16(p + 6, h);
    p[8] = static_cast<unsigned char>(fidelity);
    return prvSendClientMessage(display, window, "vexo33_flash", p, 9);
}

}  // extern "C"
