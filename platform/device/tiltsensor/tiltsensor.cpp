// The tilt sensor driver: raw accelerometer vectors are filtered, checked for magnitude and tilt,
// placed in an angle sector and reported as orientation key presses, at most one per interval.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <new>

#include "xinput_common.h"

namespace {

constexpr int kEventsPerRead = 8;
constexpr double kDegrees = 57.29578;

// Options, read once at pre-initialisation and kept for the whole process.
struct TiltOptions {
    int minTilt = 35, maxTilt = 145;
    int low180 = 135, up180 = 225, low90 = 45, up90 = 135, low270 = 225, up270 = 315;
    int low0 = 315, up0 = 45;
    bool magnitudeCheck = true;
    int magnitudeLow = 60, magnitudeUp = 67;
    bool enableFilter = true;
    double filterTimeConstant = 200;
    int minRotateTimeDiff = 50;
} tiltOptions;

// The shared accelerometer state first, as the shared code expects.
struct TiltPrivate : xinput::AccelState {
    float x = 0, y = 0, z = 0;
    float fx = 0, fy = 0, fz = 0;
    int64_t eventTime = 0, filterTime = 0, rotationTime = 0;
};
const char* tiltDefaults[] = {"XkbRules", "evdev", "XkbModel", "evdev", "XkbLayout", "us", nullptr};

// The orientation code of an angle, by the first sector that holds it; 0 for none.
int tiltSector(double angle) {
    const TiltOptions& o = tiltOptions;
    if (o.low180 < angle && angle < o.up180) return 60;
    if (o.low90 < angle && angle < o.up90) return 61;
    if (o.low270 < angle && angle < o.up270) return 62;
    if ((0 < angle && angle < o.up0) || (o.low0 < angle && angle < 360)) return 59;
    return 0;
}

void computeOrientation(InputInfoPtr info, TiltPrivate& p) {
    const TiltOptions& o = tiltOptions;
    double m = std::sqrt(double{p.x} * p.x + double{p.y} * p.y + double{p.z} * p.z);
    if (o.magnitudeCheck && (m < o.magnitudeLow || m > o.magnitudeUp)) return;
    if (m == 0) return;
    int tilt = static_cast<int>(std::acos(p.z / m) * kDegrees);
    if (tilt < o.minTilt || tilt > o.maxTilt) return;
    double angle = std::atan2(p.y, p.x) * kDegrees;
    if (angle < 0) angle += 360;
    int code = tiltSector(angle);
    if (code == 0 || p.lock) return;
    int rotation = xinput::MapOrientation(code, p.inverted);
    if (rotation == p.rotation || (rotation == 60 && p.disableDown)) return;
    if (p.eventTime - p.rotationTime < o.minRotateTimeDiff) return;
    xinput::PostKey(info->dev, rotation);
    p.rotation = rotation;
    p.rotationTime = p.eventTime;
}

void filterValues(InputInfoPtr info, TiltPrivate& p) {
    if (p.eventTime >= p.filterTime && (p.x != 0 || p.y != 0 || p.z != 0)) {
        double dt = static_cast<double>(p.eventTime - p.filterTime);
        double a = dt / (dt + tiltOptions.filterTimeConstant);
        p.filterTime = p.eventTime;
        p.fx += static_cast<float>(a * (p.x - p.fx));
        p.fy += static_cast<float>(a * (p.y - p.fy));
        p.fz += static_cast<float>(a * (p.z - p.fz));
        p.x = p.fx;
        p.y = p.fy;
        p.z = p.fz;
        computeOrientation(info, p);
        return;
    }
    p.fx = p.fy = p.fz = 0;
    p.eventTime = p.filterTime = 0;
}

// 0 when the device reports the absolute axes X, Y, Z and MISC, -1 when not, the request's
// result when it fails.
int check_capabilities(int fd) {
    static const int axes[] = {ABS_X, ABS_Y, ABS_Z, ABS_MISC};
    return xinput::CheckEventBits(fd, EV_ABS, axes, 4);
}

int tiltInit(DeviceIntPtr dev) {
    return xinput::AccelInit(dev, "tiltsensor", check_capabilities);
}

int tiltControl(DeviceIntPtr dev, int what) {
    return xinput::AccelControl(dev, what, tiltInit);
}

void tiltRead(InputInfoPtr info) {
    auto* p = static_cast<TiltPrivate*>(info->private_);
    if (!p->firstRead && xf86WaitForInput(info->fd, 0) <= 0) return;
    p->firstRead = false;
    if (info->fd < 0) {
        xf86Msg(
            X_ERROR, "[Accel Fatal] The fd is wrong fd=(%d),prevEvTime=(%lld),currEvTime=(%lld)\n",
            info->fd, static_cast<long long>(p->filterTime), static_cast<long long>(p->eventTime));
        return;
    }
    struct input_event events[kEventsPerRead];
    ssize_t got = read(info->fd, events, sizeof events);
    if (got < 0) {
        xf86Msg(X_ERROR,
                "[Accel Fatal] The num events are wrong num_events=(%d),fd=(%d),prevEvTime=(%lld),"
                "currEvTime=(%lld)\n",
                static_cast<int>(got), info->fd, static_cast<long long>(p->filterTime),
                static_cast<long long>(p->eventTime));
        return;
    }
    size_t count = static_cast<size_t>(got) / sizeof(struct input_event);
    for (size_t i = 0; i < count; ++i) {
        const struct input_event& ev = events[i];
        if (ev.type == EV_ABS && ev.code == ABS_X) p->x = static_cast<float>(ev.value);
        if (ev.type == EV_ABS && ev.code == ABS_Y) p->y = static_cast<float>(ev.value);
        if (ev.type == EV_ABS && ev.code == ABS_Z) p->z = static_cast<float>(ev.value);
        if (ev.type == EV_SYN) {
            p->eventTime = static_cast<int64_t>(ev.time.tv_sec) * 1000 + ev.time.tv_usec / 1000;
            if (tiltOptions.enableFilter)
                filterValues(info, *p);
            else
                computeOrientation(info, *p);
        }
    }
}

void tiltReadOptions(XF86OptionPtr opts) {
    TiltOptions& o = tiltOptions;
    o.minTilt = xf86SetIntOption(opts, "MinTilt", 35);
    o.maxTilt = xf86SetIntOption(opts, "MaxTilt", 145);
    o.low180 = xf86SetIntOption(opts, "180LowThresh", 135);
    o.up180 = xf86SetIntOption(opts, "180UpThresh", 225);
    o.low90 = xf86SetIntOption(opts, "90LowThresh", 45);
    o.up90 = xf86SetIntOption(opts, "90UpThresh", 135);
    o.low270 = xf86SetIntOption(opts, "270LowThresh", 225);
    o.up270 = xf86SetIntOption(opts, "270UpThresh", 315);
    o.low0 = xf86SetIntOption(opts, "0LowThresh", 315);
    o.up0 = xf86SetIntOption(opts, "0UpThresh", 45);
    o.magnitudeCheck = xf86SetBoolOption(opts, "magnitudeCheck", 1) != 0;
    o.magnitudeLow = xf86SetIntOption(opts, "magnitudeLowThresh", 60);
    o.magnitudeUp = xf86SetIntOption(opts, "magnitudeUpThresh", 67);
    o.enableFilter = xf86SetBoolOption(opts, "enableFilter", 1) != 0;
    o.filterTimeConstant = xf86SetRealOption(opts, "filterTimeConstant", 200);
    o.minRotateTimeDiff = static_cast<int>(xf86SetRealOption(opts, "minrotatetimediff", 50));
}

InputInfoPtr tiltPreInit(InputDriverPtr driver, void* idev, int) {
    auto* p = new (std::nothrow) TiltPrivate;
    InputInfoPtr info =
        xinput::NewDevice(driver, idev, "ACCELEROMETER", p, tiltControl, tiltRead, tiltDefaults);
    if (!info) {
        delete p;
        return nullptr;
    }
    p->disableDown = xf86SetIntOption(info->options, "DisableDown", 0);
    p->inverted = xf86SetIntOption(info->options, "Inverted", 0);
    tiltReadOptions(info->options);
    return info;
}

void tiltUnInit(InputDriverPtr, InputInfoPtr info, int) {
    xinput::DeleteDevice<TiltPrivate>(info);
}

InputDriverRec TILTSENSOR = {1, "tiltsensor", nullptr, tiltPreInit, tiltUnInit, nullptr, 0};

void* tiltSetup(void* module, void*, int*, int*) {
    xf86AddInputDriver(&TILTSENSOR, module, 0);
    return module;
}

XF86ModuleVersionInfo tiltVersion = xinput::ModuleVersion("tiltsensor");

}  // namespace

extern "C" {
XF86ModuleData tiltsensorModuleData = {&tiltVersion, tiltSetup, nullptr};
}
