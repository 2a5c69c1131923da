// The stub server: the input-driver interface over plain records, and device requests on stub
// device files answered from its state.
#include "stub_server.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

xf86InfoRec xf86Info = {500, 30};

namespace stubserver {

State& state() {
    static State s;
    return s;
}

void reset() {
    state() = State{};
}

int setProperty(DeviceIntPtr dev, const std::string& name, int format, long count,
                const void* data) {
    XIPropertyValueRec value{XA_INTEGER, static_cast<short>(format), count,
                             const_cast<void*>(data)};
    return state().setHandler(dev, state().atoms[name], &value, 0);
}

}  // namespace stubserver

namespace {

std::string stubPath(int fd) {
    char link[64], target[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<size_t>(n)) : "";
}

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

extern "C" {

int ioctl(int fd, unsigned long request, ...) {
    va_list ap;
    va_start(ap, request);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    std::string path = stubPath(fd);
    auto& s = stubserver::state();
    if (endsWith(path, ".events") &&
        (request == EVIOCGBIT(EV_KEY, 8) || request == EVIOCGBIT(EV_ABS, 8))) {
        memcpy(arg, s.capabilityBits, 8);
        return 8;
    }
    if (endsWith(path, "/dev/keypad")) {
        if (request == _IOR('B', 24, char[6]))
            memcpy(arg, s.keypadSettings, 6);
        else if (request == _IOW('B', 23, char[6]))
            memcpy(s.keypadSettings, arg, 6);
        else if (request == _IOR('B', 2, int))
            *static_cast<int*>(arg) = s.keypadLock;
        else if (request == _IOW('B', 1, int))
            s.lockWrites.push_back(*static_cast<int*>(arg));
        return 0;
    }
    return static_cast<int>(syscall(SYS_ioctl, fd, request, arg));
}

void xf86AddInputDriver(InputDriverPtr driver, void*, int) {
    stubserver::state().drivers.push_back(driver);
}

InputInfoPtr xf86AllocateInput(InputDriverPtr, int) {
    auto* info = new InputInfoRec{};
    auto* dev = new DeviceIntRec{};
    info->dev = dev;
    dev->devicePrivate = info;
    info->options = new XF86OptionRec{stubserver::state().nextOptions};
    return info;
}

void xf86DeleteInput(InputInfoPtr info, int) {
    if (!info) return;
    delete info->options;
    delete info->dev;
    delete info;
}

void xf86CollectInputOptions(InputInfoPtr info, const char** defaults, XF86OptionPtr) {
    for (const char** d = defaults; d && d[0] && d[1]; d += 2)
        info->options->values.emplace(d[0], d[1]);
}

void xf86ProcessCommonOptions(InputInfoPtr, XF86OptionPtr) {}

int xf86SetIntOption(XF86OptionPtr options, const char* name, int fallback) {
    auto it = options->values.find(name);
    return it == options->values.end() ? fallback : atoi(it->second.c_str());
}

int xf86SetBoolOption(XF86OptionPtr options, const char* name, int fallback) {
    auto it = options->values.find(name);
    if (it == options->values.end()) return fallback;
    return it->second == "1" || it->second == "true" || it->second == "on" || it->second == "yes";
}

double xf86SetRealOption(XF86OptionPtr options, const char* name, double fallback) {
    auto it = options->values.find(name);
    return it == options->values.end() ? fallback : atof(it->second.c_str());
}

char* xf86SetStrOption(XF86OptionPtr options, const char* name, const char* fallback) {
    auto it = options->values.find(name);
    if (it != options->values.end()) return strdup(it->second.c_str());
    return fallback ? strdup(fallback) : nullptr;
}

XF86OptionPtr xf86ReplaceStrOption(XF86OptionPtr options, const char* name, const char* value) {
    options->values[name] = value;
    return options;
}

int xf86OpenSerial(XF86OptionPtr options) {
    auto it = options->values.find("Device");
    return it == options->values.end() ? -1 : open(it->second.c_str(), O_RDONLY | O_CLOEXEC);
}

void xf86CloseSerial(int fd) {
    close(fd);
}
void xf86FlushInput(int) {}
void xf86AddEnabledDevice(InputInfoPtr) {}
void xf86RemoveEnabledDevice(InputInfoPtr) {}

int xf86WaitForInput(int fd, int timeoutUs) {
    struct pollfd p = {fd, POLLIN, 0};
    return poll(&p, 1, timeoutUs / 1000);
}

void xf86Msg(MessageType, const char* format, ...) {
    char text[1024];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    stubserver::state().messages.push_back(text);
}

void xf86PostKeyboardEvent(DeviceIntPtr, unsigned keycode, int isDown) {
    stubserver::state().keys.emplace_back(keycode, isDown);
}

Bool InitKeyboardDeviceStruct(DeviceIntPtr, XkbRMLVOSet* names, void*, void*) {
    auto& s = stubserver::state();
    s.lastRules = names && names->rules ? names->rules : "";
    s.lastModel = names && names->model ? names->model : "";
    return !s.keyboardFails;
}

Atom MakeAtom(const char* name, unsigned length, Bool) {
    auto& atoms = stubserver::state().atoms;
    std::string key(name, length);
    auto it = atoms.find(key);
    if (it != atoms.end()) return it->second;
    Atom atom = static_cast<Atom>(100 + atoms.size());
    atoms[key] = atom;
    return atom;
}

int XIChangeDeviceProperty(DeviceIntPtr, Atom property, Atom, int format, int, unsigned long length,
                           const void* value, Bool) {
    auto& bytes = stubserver::state().properties[property].bytes;
    const auto* p = static_cast<const unsigned char*>(value);
    bytes.assign(p, p + length * static_cast<unsigned long>(format / 8));
    return Success;
}

int XISetDevicePropertyDeletable(DeviceIntPtr, Atom property, Bool deletable) {
    stubserver::state().properties[property].deletable = deletable != 0;
    return Success;
}

long XIRegisterPropertyHandler(DeviceIntPtr, XISetPropertyHandler set, XIGetPropertyHandler,
                               XIDeletePropertyHandler) {
    stubserver::state().setHandler = set;
    return 1;
}

}  // extern "C"
