// The session: start-up in order with rollback, termination, documents and the cached
// condition context.
#include "qz/render/session/Session.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <vector>

#include "qz/render/content/StyleFonts.h"
#include "qz/render/content/Icon.h"
#include "qz/render/content/IconResourceBooks.h"
#include "qz/render/layout/ContainerFactory.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/document/RenderConditionContext.h"
#include "qz/render/session/ContainerCreators.h"
#include "qz/render/session/Document.h"
#include "qz/render/settings/FontLineMetrics.h"
#include "qz/render/content/RendererProperties.h"
#include "qz/render/session/RendererTeardown.h"
#include "qz/render/session/SessionFontMetrics.h"
#include "qz/base/RenderLog.h"
#include "qz/base/SessionResult.h"
#include "qz/render/kinds/ViewerMetrics.h"
#include "qz/render/text/BreakIteratorSet.h"
#include "qz/render/text/Hyphenation.h"
#include "qz/render/resources/CacheManager.h"
#include "qz/render/text/TextLayoutQueue.h"
#include "storage/BookFactory.h"

namespace qz {

namespace {

constexpr char kRendererVersion[] = "1.20.35260.0";
// Where the language hyphenation dictionaries are read from.
constexpr char kHyphenationFolder[] = "/usr/share/hyphen";

Session* gSession = nullptr;

std::mutex& sessionMutex() {
    static std::mutex mutex;
    return mutex;
}

// One start-up step and what undoes it when a later step fails.
struct StartupStep {
    std::function<void()> run;
    std::function<void()> undo;
};

void startBookFactory() {
    qzsdk::BookFactory::initialize();
}

void startFonts() {
    throwIfFailed(fontaccess::initializeFonts(), "Session::initialize", __LINE__);
    FontLineMetrics::setSource(baseFontLineMetrics);
}

void stopFonts() {
    FontLineMetrics::setSource(nullptr);
    fontaccess::shutdownFonts();
}

// The icon book of the settings; a path that does not open as a book is passed over.
void startIcons(const SessionSettings& settings) {
    initialiseIcons();
    char path[sizeof settings.resourceBundlePath + 1] = {};
    std::copy(std::begin(settings.resourceBundlePath), std::end(settings.resourceBundlePath), path);
    if (path[0] != '\0') Icon::addResourceBook(path, true);
}

void startHyphenation() {
    HyphenationSystem::create();
    HyphenationSystem* system = HyphenationSystem::instance();
    system->setResourceOpener(hyphenationResourceFolder(kHyphenationFolder));
    // The cache manager weighs the loaded dictionaries and purges them under memory pressure.
    CacheManager::instance().addEntry(system->shared_from_this());
}

void stopHyphenation() {
    HyphenationSystem::destroy();
    BreakIteratorSet::destroyPool();
}

void registerPropertyNames() {
    // The registration starts the book factory itself; the session keeps its own start only.
    const int result = registerRendererPropertyNames();
    qzsdk::BookFactory::terminate();
    throwIfError(result, "Session::initialize", __LINE__);
}

// The steps in their order; the features are filled by the caller between the viewer metrics
// and the property names.
std::vector<StartupStep> startupSteps(const SessionSettings& settings) {
    return {
        {startBookFactory, [] { qzsdk::BookFactory::terminate(); }},
        {registerContainerCreators, ContainerFactory::reset},
        {[&settings] {
             CacheManager::instance().setLimits(settings.primaryCacheLimit,
                                                settings.secondaryCacheLimit);
             CacheManager::instance().trim();
         },
         [] { CacheManager::instance().reset(); }},
        {registerConditionFunctions, nullptr},
        {startFonts, stopFonts},
        {TextLayoutQueue::create, TextLayoutQueue::destroy},
        {[&settings] { startIcons(settings); }, terminateIcons},
        {startHyphenation, stopHyphenation},
        {initViewerMetrics, destroyViewerMetrics},
    };
}

}  // namespace

const char* getRendererVersion() {
    return kRendererVersion;
}

int Session::initialize(const SessionSettings& settings) {
    return guardResult([&] {
        std::lock_guard<std::mutex> lock(sessionMutex());
        if (gSession != nullptr) return SessionResult::AlreadyInState;
        gSession = new Session();
        std::vector<std::function<void()>> undo;
        try {
            for (const StartupStep& step : startupSteps(settings)) {
                step.run();
                if (step.undo) undo.push_back(step.undo);
            }
            gSession->features_ = {{"qz_v1", 1}, {"crop_bleed", 1}};
            registerPropertyNames();
        } catch (...) {
            for (auto it = undo.rbegin(); it != undo.rend(); ++it) (*it)();
            delete gSession;
            gSession = nullptr;
            throw;
        }
        return SessionResult::Success;
    });
}

int Session::terminate() {
    return guardResult([] {
        std::lock_guard<std::mutex> lock(sessionMutex());
        if (gSession == nullptr) return SessionResult::Failure;
        releaseRendererResources();
        delete gSession;
        gSession = nullptr;
        return SessionResult::Success;
    });
}

int Session::openDocument(std::shared_ptr<qzsdk::IDigitalBook> book, IDocument** out) {
    if (out == nullptr) return SessionResult::MissingResult;
    IDocument* document = nullptr;
    const int result = openDocumentInternal(std::move(book), &document);
    *out = document;
    return result;
}

int Session::openDocumentInternal(std::shared_ptr<qzsdk::IDigitalBook> book, IDocument** out) {
    if (out == nullptr || !book) return SessionResult::Failure;
    const int result = guardResult([&] {
        auto document = std::make_unique<Document>(std::move(book));
        *out = document.release();
        return SessionResult::Success;
    });
    if (result != SessionResult::Success) return result;
    return (*out)->getBookContent() != nullptr ? SessionResult::Success
                                               : SessionResult::FormatNotSupported;
}

std::shared_ptr<RenderConditionContext> Session::getConditionContext(DocumentRender* renderer) {
    std::shared_ptr<RenderPropertyList> properties =
        renderer != nullptr ? renderer->getRenderProperties() : nullptr;
    if (gSession == nullptr) return nullptr;
    return gSession->getConditionContextInternal(properties);
}

std::shared_ptr<RenderConditionContext> Session::getConditionContextInternal(
    const std::shared_ptr<RenderPropertyList>& properties) {
    const bool same = hasConditionContextKey_ && conditionContext_ &&
                      !conditionContextKey_.owner_before(properties) &&
                      !properties.owner_before(conditionContextKey_) &&
                      conditionContextKey_.lock() == properties;
    if (!same) {
        conditionContextKey_ = properties;
        hasConditionContextKey_ = true;
        conditionContext_ = std::make_shared<RenderConditionContext>(
            std::weak_ptr<LayoutState>(), std::shared_ptr<const RenderPropertyList>(properties));
    }
    return conditionContext_;
}

int Session::addResourceBundle(const char* path) {
    return guardResult([path] {
        if (Icon::addResourceBook(path, true)) return SessionResult::Success;
        logErrorf("%s invalid path %s", "addResourceBundle",
                  path != nullptr ? path : "(null)");
        return SessionResult::InvalidLayoutSettings;
    });
}

int Session::removeResourceBundle(const char* path) {
    return guardResult([path] {
        if (removeResourceBook(path)) return SessionResult::Success;
        logErrorf("%s invalid path %s", "removeResourceBundle",
                  path != nullptr ? path : "(null)");
        return SessionResult::InvalidLayoutSettings;
    });
}

bool Session::exists() {
    return gSession != nullptr;
}

const Session::FeatureTable* Session::getFeatureTable() {
    return gSession != nullptr ? &gSession->features_ : nullptr;
}

std::shared_ptr<void> Session::getSharedObject() {
    return gSession != nullptr ? gSession->sharedObject_ : nullptr;
}

void Session::setSharedObject(std::shared_ptr<void> object) {
    if (gSession != nullptr) gSession->sharedObject_ = std::move(object);
}

}  // namespace qz
