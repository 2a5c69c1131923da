// SipcHandlerFactory: one live messaging handler per service name for the whole process, and
// the process's system handler.
#pragma once

#include <memory>

#include "webappipc/SipcEventUtils.h"
#include "webappipc/SipcHandler.h"

namespace quorin::qwa::sipc {

typedef std::shared_ptr<SipcHandler> SipcHandlerSharedPtr;

class SipcHandlerFactory {
  public:
    // The live handler of the name, created (and opened) when there is none.
    static SipcHandlerSharedPtr getSipcHandler(const char* sipcId);
    // The handler of the framework's default service ("com.vexo33.tamarelo" unless set).
    static SipcHandlerSharedPtr getSystemSipcHandler();
    static void setSystemSipcHandler(const char* sipcId);
    // Forgets every cached handler; live handlers stay usable.
    static void emptyMap();
    static std::shared_ptr<SipcEventUtils> getSipcEventUtils();
};

}  // namespace quorin::qwa::sipc
