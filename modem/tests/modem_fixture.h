// Test fixture: a simulated modem with a plain identity and SIM, and the library opened on it.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "modem_sim.h"
#include "syslogcap.h"
#include "vesk_internal.h"
#include "wanmodem/vesk.h"

namespace modemtest {

using modemsim::Bytes;

// The identity element of IMEI 39410459171793 (check digit 3).
inline Bytes sampleImei() {
    return {0x08, 0x3A, 0x49, 0x01, 0x54, 0x19, 0x17, 0x97, 0x03};
}

inline void putDefaultAnswers(modemsim::ModemSim& sim) {
    sim.answerCommand(0, {111, 0});
    sim.answerCommand(14, modemsim::modemInfoAnswer("FW-1.2.3", sampleImei(), "SN0001", 0x21, 0,
                                                    {0x13, 0x00, 0x62}));
    sim.answerCommand(12, modemsim::simInfoAnswer(0, {0x13, 0x00, 0x62}, {0x62, 0xF2, 0x10},
                                                  "8901260123456789012F", "310260123456789",
                                                  {1, 0, 0, 0, 0, 0}, 0x1234, 0x56));
    sim.answerCommand(11, {2, 3});
    std::lock_guard lock(sim.stateMutex());
    sim.state().sim_lists[1] = {{0x01, 0x13, 0x00, 0x62}};
}

// Opens the library on a fresh simulated modem and closes it afterwards.
class ModemTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sim_ = std::make_unique<modemsim::ModemSim>();
        putDefaultAnswers(*sim_);
        syslogcap::clear();
        ASSERT_EQ(vesk_open(sim_->path().c_str()), VESK_OK);
    }
    void TearDown() override {
        vesk_close();
        sim_.reset();
        wanmodem::clearDebugConfigInForce();  // a configuration file read stays in force
    }

    bool logged(const std::string& needle) const {
        for (const std::string& t : syslogcap::texts()) {
            if (t.find(needle) != std::string::npos) return true;
        }
        return false;
    }

    modemsim::ModemSim& sim() { return *sim_; }

    std::unique_ptr<modemsim::ModemSim> sim_;
};

}  // namespace modemtest
