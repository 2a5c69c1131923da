// The registry of log handlers, and the dispatch of each finished line to them.
#include "log/LogRegistry.h"

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "log/LogHandlers.h"

namespace pndk::log {
namespace {

using HandlerMap = std::unordered_map<std::string, std::shared_ptr<LogHandler>>;

// Registration copies the map and swaps the copy in under the lock; a line being logged
// takes a reference to the current map and writes outside the lock, so handlers may be
// added while other threads log, and a handler may itself log.
struct Registry {
    std::mutex mutex;
    std::shared_ptr<const HandlerMap> handlers = std::make_shared<const HandlerMap>();
};

PlatformLogHandler g_platformHandler;
Registry g_registry;

std::shared_ptr<const HandlerMap> currentHandlers() {
    std::lock_guard<std::mutex> lock(g_registry.mutex);
    return g_registry.handlers;
}

}  // namespace

void addLogHandler(LogHandlerType type, const char* name) {
    if (name == nullptr) throw std::invalid_argument("addLogHandler: null handler name");
    std::string key(name);
    std::shared_ptr<LogHandler> handler = createLogHandler(type, name);
    if (!handler) return;

    std::shared_ptr<const HandlerMap> replaced;
    {
        std::lock_guard<std::mutex> lock(g_registry.mutex);
        auto next = std::make_shared<HandlerMap>(*g_registry.handlers);
        (*next)[std::move(key)] = std::move(handler);
        replaced = std::move(g_registry.handlers);
        g_registry.handlers = std::move(next);
    }
    // The old map (and a replaced handler, unless a line in flight still holds it) is
    // released here, outside the lock.
}

namespace detail {

void dispatchLogLine(const char* line, LogLevel level) {
    try {
        g_platformHandler.handleLogMessage(line, level);
        const std::shared_ptr<const HandlerMap> handlers = currentHandlers();
        for (const auto& [name, handler] : *handlers) {
            if (handler) handler->handleLogMessage(line, level);
        }
    } catch (...) {
        // A failing handler costs this one line, never the caller.
    }
}

}  // namespace detail
}  // namespace pndk::log
