// The device models answering the seam in test programs.
#include "device_models.h"

#include <fcntl.h>
#include <linux/fb.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace devmodels {
namespace {
std::atomic<DeviceModel*> g_installed{nullptr};
}  // namespace

void install(DeviceModel* model) {
    g_installed.store(model);
}

DeviceModel::DeviceModel(PanelSettings settings) : settings_(std::move(settings)) {
    memory_.assign(size_t{settings_.virtualWidth} * settings_.height * 2 * settings_.bpp / 8, 0);
}

DeviceModel::~DeviceModel() {
    for (int fd : panelFds_) ::close(fd);
    for (int fd : lightFds_) ::close(fd);
}

int DeviceModel::open(const char* path, int /*flags*/) {
    std::string p = path ? path : "";
    bool panel = p == settings_.path;
    bool light = p == "/dev/frontlight";
    if (!panel && !light) {
        if (p == "/dev/fb0" || p == "/dev/fb/0") {
            errno = ENOENT;
            return -1;
        }
        return -2;
    }
    if (panel && settings_.openErrno) {
        errno = settings_.openErrno;
        return -1;
    }
    if (light && !lightPresent) {
        errno = ENOENT;
        return -1;
    }
    int fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (fd < 0) return -1;
    std::lock_guard<std::mutex> hold(lock_);
    (panel ? panelFds_ : lightFds_).push_back(fd);
    return fd;
}

bool DeviceModel::owns(int fd) {
    std::lock_guard<std::mutex> hold(lock_);
    return std::count(panelFds_.begin(), panelFds_.end(), fd) ||
           std::count(lightFds_.begin(), lightFds_.end(), fd);
}

int DeviceModel::ioctl(int fd, unsigned long request, void* arg) {
    bool light;
    {
        std::lock_guard<std::mutex> hold(lock_);
        light = std::count(lightFds_.begin(), lightFds_.end(), fd) > 0;
    }
    return light ? lightIoctl(request, arg) : panelIoctl(request, arg);
}

int DeviceModel::panelIoctl(unsigned long request, void* arg) {
    std::lock_guard<std::mutex> hold(lock_);
    PanelRequest r;
    r.code = request;
    auto fail = [](int e) {
        errno = e;
        return -1;
    };
    switch (request) {
        case FBIOGET_VSCREENINFO: {
            if (settings_.failInfo) return fail(EIO);
            auto* v = static_cast<fb_var_screeninfo*>(arg);
            std::memset(v, 0, sizeof *v);
            v->xres = settings_.width;
            v->yres = settings_.height;
            v->xres_virtual = settings_.virtualWidth;
            v->yres_virtual = settings_.height * 2;
            v->bits_per_pixel = settings_.bpp;
            return 0;
        }
        case FBIOGET_FSCREENINFO: {
            if (settings_.failInfo) return fail(EIO);
            auto* f = static_cast<fb_fix_screeninfo*>(arg);
            std::memset(f, 0, sizeof *f);
            f->smem_start = 0x80000000ul;
            f->smem_len = static_cast<uint32_t>(memory_.size());
            f->line_length = settings_.virtualWidth * settings_.bpp / 8;
            return 0;
        }
        case 0x4048462Eul:
            std::memcpy(r.area, arg, sizeof r.area);
            r.value = static_cast<int>(r.area[6]);
            requests_.push_back(r);
            return settings_.failSend ? fail(EIO) : 0;
        case 0xC008462Ful:
        case 0x40044637ul:
        case 0x40044630ul:
            r.value = *static_cast<int*>(arg);
            requests_.push_back(r);
            return 0;
        case 0x40044633ul:
        case 0x40044635ul:
            requests_.push_back(r);
            return 0;
        case 0x80044638ul:
            if (settings_.failTemperature) return fail(EIO);
            *static_cast<int*>(arg) = settings_.temperature;
            return 0;
        case 0x80044639ul:
            if (settings_.failWaveform) return fail(EIO);
            *static_cast<int*>(arg) = settings_.waveformType;
            return 0;
        case 0x8004463Aul:
            if (settings_.failMaterial) return fail(EIO);
            *static_cast<int*>(arg) = settings_.material;
            return 0;
        default:
            return fail(ENOTTY);
    }
}

int DeviceModel::lightIoctl(unsigned long request, void* arg) {
    std::lock_guard<std::mutex> hold(lock_);
    int* value = static_cast<int*>(arg);
    switch (request) {
        case 0x80044C02ul:
            *value = lightIntensity;
            return 0;
        case 0x80044C03ul:
            *value = lightMax;
            return 0;
        case 0x40044C01ul:
        case 0x40044C04ul:
        case 0x40044C05ul:
        case 0x40044C09ul:
        case 0x40044C0Dul:
            if (lightFailWrites) {
                errno = EIO;
                return -1;
            }
            lightWrites_.emplace_back(request, *value);
            if (request == 0x40044C01ul || request == 0x40044C04ul) lightIntensity = *value;
            return 0;
        default:
            errno = ENOTTY;
            return -1;
    }
}

void* DeviceModel::mmap(size_t length, int /*fd*/, off_t offset) {
    std::lock_guard<std::mutex> hold(lock_);
    if (offset != 0 || length > memory_.size()) {
        errno = EINVAL;
        return MAP_FAILED;
    }
    ++mapped_;
    return memory_.data();
}

bool DeviceModel::unmap(void* address, size_t /*length*/) {
    std::lock_guard<std::mutex> hold(lock_);
    if (address != memory_.data() || mapped_ == 0) return false;
    --mapped_;
    return true;
}

int DeviceModel::close(int fd) {
    std::lock_guard<std::mutex> hold(lock_);
    for (auto* list : {&panelFds_, &lightFds_}) {
        auto it = std::find(list->begin(), list->end(), fd);
        if (it != list->end()) {
            list->erase(it);
            return ::close(fd);
        }
    }
    errno = EBADF;
    return -1;
}

std::vector<PanelRequest> DeviceModel::requests() {
    std::lock_guard<std::mutex> hold(lock_);
    return requests_;
}

std::vector<PanelRequest> DeviceModel::updates() {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<PanelRequest> out;
    for (auto& r : requests_)
        if (r.code == 0x4048462Eul) out.push_back(r);
    return out;
}

void DeviceModel::clearRequests() {
    std::lock_guard<std::mutex> hold(lock_);
    requests_.clear();
}

size_t DeviceModel::openDescriptors() {
    std::lock_guard<std::mutex> hold(lock_);
    return panelFds_.size() + lightFds_.size();
}

std::vector<std::pair<unsigned long, int>> DeviceModel::lightWrites() {
    std::lock_guard<std::mutex> hold(lock_);
    return lightWrites_;
}

}  // namespace devmodels

extern "C" __attribute__((visibility("default"))) devseam::Model* qz_devseam_current(void) {
    return devmodels::g_installed.load();
}
