/*
 * Counts starts and ends under one mutex, so that only the step from 0 to 1 builds the shared
 * state and only the step back to 0 releases it.
 */
#include "qzsdk/BookFactory.h"

#include <atomic>
#include <mutex>

#include "ion_alloc.h"
#include "qzdebug/LineLogger.h"
#include "qzsdk/Condition.h"
#include "qzsdk/FormatSymbolTables.h"
#include "qzsdk/PropertyList.h"

namespace qzsdk {

namespace {

std::mutex gFactoryMutex;
std::atomic<int> gInitializeCount{0};

}  // namespace

bool BookFactory::isInitialized() {
    return gInitializeCount.load(std::memory_order_relaxed) > 0;
}

void BookFactory::initialize() {
    std::lock_guard<std::mutex> lock(gFactoryMutex);
    if (gInitializeCount.load() == 0) {
        ion_initialize_page_pool(10240, 4);
        buildFormatSymbolTables();
        buildPositionSymbolTables();
        Condition::initialize();
        __PropertyList::initialize();
        qzdebug::routeToCallback(0xFFFF, nullptr, qzdebug::writeToSyslog);
    }
    // Raised last, so a setup step that throws leaves the count as it was.
    gInitializeCount.fetch_add(1);
}

void BookFactory::terminate() {
    std::lock_guard<std::mutex> lock(gFactoryMutex);
    // fetch_sub gives the old value; from 2, count is 1 and nothing is released.
    int count = gInitializeCount.fetch_sub(1) - 1;
    if (count == 0) {
        __PropertyList::terminate();
        Condition::terminate();
        releaseFormatSymbolTables();
        releasePositionSymbolTables();
    }
    // An unmatched call reaches -1; without this reset the next initialize would skip the setup.
    if (count < 0) gInitializeCount.store(0);
}

}  // namespace qzsdk
