// Helpers the state document reader, the tree writer and the provider share: one checked
// stream read and the identifiers a state must carry to be stored.
#pragma once

#include <gio/gio.h>

#include <memory>
#include <stdexcept>

#include "webappstate/ExecutionContextState.h"
#include "webapputil/GLibUtil.h"

namespace quorin::qwa::contextState::io {

// Reads up to size bytes; 0 at the end. GIO errors are raised (a cancelled read as
// InterruptedException).
inline gssize readChecked(GInputStream& stream, void* buffer, gsize size,
                          GCancellable* cancellable) {
    GError* error = nullptr;
    gssize got = g_input_stream_read(&stream, buffer, size, cancellable, &error);
    if (error != nullptr) {
        std::unique_ptr<GError, util::GErrorDeleter> held(error);
        util::throwIfGIOInterrupted(error);
        util::throwIfGtkError(error);
    }
    if (got < 0)
        throw std::runtime_error(
            "Unknown error in GTK where -1 was returned from g_input_stream_read but error was "
            "not set?!?");
    return got;
}

// The state's application and state ids; a missing one is an error.
inline void requireIds(const ExecutionContextState& state, const char*& appId,
                       const char*& stateId) {
    appId = state.getAppId();
    stateId = state.getStateId();
    if (appId == nullptr)
        throw std::runtime_error("ExecutionContextState::getAppId returned NULL!");
    if (stateId == nullptr)
        throw std::runtime_error("ExecutionContextState::getStateId returned NULL!");
}

}  // namespace quorin::qwa::contextState::io
