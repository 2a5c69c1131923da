// Device models for tests: the e-paper frame buffer (its driver requests recorded one by one)
// and the front light. Install one with devmodels::install; the seam finds it by name.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "devseam.h"

namespace devmodels {

// One request the panel driver received, in the order received.
struct PanelRequest {
    unsigned long code = 0;
    uint32_t area[18] = {};  // a sent update record (code 0x4048462E)
    int value = 0;           // the marker or the integer argument
};

struct PanelSettings {
    std::string path = "/dev/fb0";
    int openErrno = 0;  // non-zero: opening fails with it
    uint32_t width = 1072, height = 1448, virtualWidth = 1088, bpp = 8;
    int waveformType = 2;  // bit 0x2: 5-bit waveforms
    int material = 1;
    int temperature = 24;
    bool failInfo = false, failWaveform = false, failMaterial = false, failTemperature = false;
    bool failSend = false;
};

// The frame-buffer device and the front light, answering the driver requests.
class DeviceModel : public devseam::Model {
  public:
    explicit DeviceModel(PanelSettings settings = {});
    ~DeviceModel() override;

    int open(const char* path, int flags) override;
    bool owns(int fd) override;
    int ioctl(int fd, unsigned long request, void* arg) override;
    void* mmap(size_t length, int fd, off_t offset) override;
    bool unmap(void* address, size_t length) override;
    int close(int fd) override;

    std::vector<PanelRequest> requests();
    std::vector<PanelRequest> updates();  // the send requests only
    void clearRequests();
    size_t openDescriptors();
    // The frame-buffer memory (virtual width x height x 2 pixels).
    std::vector<uint8_t>& memory() { return memory_; }
    PanelSettings& settings() { return settings_; }

    // The front light.
    bool lightPresent = true;
    int lightIntensity = 0;
    int lightMax = 4095;
    bool lightFailWrites = false;
    std::vector<std::pair<unsigned long, int>> lightWrites();

  private:
    int panelIoctl(unsigned long request, void* arg);
    int lightIoctl(unsigned long request, void* arg);

    PanelSettings settings_;
    std::mutex lock_;
    std::vector<int> panelFds_, lightFds_;
    std::vector<PanelRequest> requests_;
    std::vector<std::pair<unsigned long, int>> lightWrites_;
    std::vector<uint8_t> memory_;
    int mapped_ = 0;
};

// Makes the model the one the seam answers with (null removes it).
void install(DeviceModel* model);

}  // namespace devmodels
