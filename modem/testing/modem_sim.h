// A modem for the tests: a pseudo-terminal peer that deframes requests with its own CRC and
// HDLC code, answers them from a scripted command table and injects faults on demand.
#pragma once

#include <stdint.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace modemsim {

using Bytes = std::vector<uint8_t>;

// The modem side's framing, written apart from the library's: bitwise CRC, escape on the fly.
uint16_t fcs16(const Bytes& data);
Bytes frame(const Bytes& packet);

// Waits until the reader of a terminal has taken every byte written to it (seen through the
// terminal's side `fd`), so the next write reaches it in a read of its own; false at a bound no
// healthy run comes near.
bool waitTerminalRead(int fd);

// Splits a byte stream into packets; frames with a bad check sequence are counted and dropped.
class Deframer {
  public:
    std::vector<Bytes> feed(const uint8_t* bytes, size_t length);
    int badFrames() const { return bad_; }

  private:
    Bytes current_;
    bool escape_ = false;
    int bad_ = 0;
};

// The modem's guard word over the SIM answer's word and byte (the library's scramble).
uint16_t expectedGuardWord(uint16_t word, uint8_t byte);

// What the default command table answers with.
struct ModemState {
    std::map<uint16_t, Bytes> command_answers;  // modem command -> answer payload
    std::map<uint16_t, Bytes> nv_items;         // NV item -> up to 128 bytes
    Bytes fault_answer = Bytes(264, 0);
    std::map<int, std::vector<Bytes>> sim_lists;  // list number -> 4-byte entries
    Bytes network_time = Bytes(12, 0);
    std::map<std::string, std::string> network_names;  // "mccmnc" -> name
    uint8_t fault_clear_status = 0;
};

// Builders of the answers the tests use most.
Bytes modemInfoAnswer(const std::string& fw, const Bytes& imei9, const std::string& serial,
                      uint16_t hw, uint8_t fault_flag, const Bytes& cust_plmn);
Bytes simInfoAnswer(uint8_t status, const Bytes& cs_plmn, const Bytes& ps_plmn,
                    const std::string& iccid, const std::string& imsi,
                    const std::vector<uint16_t>& list_lengths, uint16_t word, uint8_t byte);

class ModemSim {
  public:
    using Handler = std::function<std::optional<Bytes>(const Bytes& request)>;

    ModemSim();
    ~ModemSim();
    ModemSim(const ModemSim&) = delete;
    ModemSim& operator=(const ModemSim&) = delete;

    // The device path the library opens.
    const std::string& path() const { return path_; }

    // Scripted command table: the newest entry whose prefix starts the request answers it with
    // a whole response packet, or with nothing when the handler returns no value.
    void on(const Bytes& prefix, Handler handler);
    // A modem command (0x4B 0x00 code) answered with the request's header and this payload.
    void answerCommand(uint16_t command, const Bytes& payload);
    void silenceCommand(uint16_t command);

    ModemState& state() { return state_; }
    std::mutex& stateMutex() { return state_mutex_; }

    // Fault injection.
    void sendPacket(const Bytes& packet);  // framed
    void sendRaw(const Bytes& bytes);      // as it is
    void sendEvents(const Bytes& events);  // an event report holding these events
    void sendLog(uint16_t code, const Bytes& payload);
    void setResponseDelayMs(int ms) { delay_ms_ = ms; }
    void corruptNextResponse() { corrupt_next_ = true; }
    void splitNextResponse() { split_next_ = true; }
    void hangUp();

    std::vector<Bytes> requests() const;
    int countRequests(const Bytes& prefix) const;
    void clearRequests();
    int badFrames() const;

  private:
    void run();
    void handle(const Bytes& request);
    std::optional<Bytes> defaultAnswer(const Bytes& request);
    std::optional<Bytes> modemCommand(uint16_t command, const Bytes& request);
    void writeFrame(Bytes framed);

    int master_ = -1;
    int slave_ = -1;
    std::string path_;
    std::atomic<bool> stop_{false};
    std::atomic<int> delay_ms_{0};
    std::atomic<bool> corrupt_next_{false};
    std::atomic<bool> split_next_{false};
    std::mutex write_mutex_;
    mutable std::mutex mutex_;
    std::vector<std::pair<Bytes, Handler>> table_;
    std::vector<Bytes> requests_;
    Deframer deframer_;
    std::mutex state_mutex_;
    ModemState state_;
    std::thread thread_;
};

}  // namespace modemsim
