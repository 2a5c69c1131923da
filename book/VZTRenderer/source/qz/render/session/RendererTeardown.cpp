// The renderer's global teardown.
#include "qz/render/session/RendererTeardown.h"

#include "qz/graphics/DrawingPaths.h"
#include "qz/render/content/IconResourceBooks.h"
#include "qz/render/content/StyleFonts.h"
#include "qz/render/kinds/ViewerMetrics.h"
#include "qz/render/layout/ContainerFactory.h"
#include "qz/render/resources/CacheManager.h"
#include "qz/render/session/Session.h"
#include "qz/render/settings/FontLineMetrics.h"
#include "qz/render/text/BreakIteratorSet.h"
#include "qz/render/text/Hyphenation.h"
#include "qz/render/text/TextLayoutQueue.h"
#include "storage/BookFactory.h"

namespace qz {

const std::map<std::string, int32_t>* getSessionFeatures() {
    return Session::getFeatureTable();
}

void releaseRendererResources() {
    HyphenationSystem::destroy();
    BreakIteratorSet::destroyPool();
    TextLayoutQueue::destroy();
    FontLineMetrics::setSource(nullptr);
    fontaccess::shutdownFonts();
    releaseDrawingPaths();
    terminateIcons();
    ContainerFactory::reset();
    // Its entries go first, while the instance they may report to still exists.
    if (CacheManager* manager = CacheManager::getInstance()) manager->reset();
    CacheManager::destroyInstance();
    destroyViewerMetrics();
    qzsdk::BookFactory::terminate();
}

}  // namespace qz
