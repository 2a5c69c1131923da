// The connection utility wrapper: prompt levels, results, proxy use and event fan-out.
#include "webappnet/ConutilsWrapper.h"

#include <mutex>
#include <stdexcept>

#include "webappipc/SipcHandlerFactory.h"
#include "webapputil/QwaLog.h"

namespace quorin::qwa::connectivity {

namespace {

// Translates between the connection utility library's integers and the statuses and event values
// used in this namespace. A request runs from prompt level to library level, may switch wireless
// on, makes one library attempt and maps the result to a final status. Events come back the other
// way: the library calls a static function with the wrapper as context, which picks a raise method
// that converts the data and calls the listeners in subscription order. The listener list is
// shared by subscribing, unsubscribing and event delivery, so each of them holds listenersMutex.
// The signature strings only label debug log lines.
const char* const kEnsureSig =
    "virtual quorin::qwa::connectivity::ConnectivityRequestFinalStatusCode "
    "quorin::qwa::connectivity::TirroConutilsWrapper::ensureConnection(quorin::qwa::connectivity::"
    "ConnectivityPromptLevel, bool) const";
const char* const kInterfaceSig =
    "void quorin::qwa::connectivity::TirroConutilsWrapper::raiseInterfaceChangedEvent(void*)";
const char* const kResetSig =
    "void quorin::qwa::connectivity::TirroConutilsWrapper::raiseConnectionResetEvent(void*)";
const char* const kWirelessSig =
    "void quorin::qwa::connectivity::TirroConutilsWrapper::raiseWirelessStateChangedEvent(void*)";
const char* const kProxySig =
    "virtual bool quorin::qwa::connectivity::TirroConutilsWrapper::shouldUseProxy() const";
const char* const kSubscribeSig =
    "virtual void quorin::qwa::connectivity::TirroConutilsWrapper::subscribeToConnectivityEvents("
    "quorin::qwa::connectivity::ConnectivityEventListener*)";
const char* const kUnsubscribeSig =
    "virtual bool "
    "quorin::qwa::connectivity::TirroConutilsWrapper::unsubscribeFromConnectivityEvents(quorin::"
    "qwa::connectivity::ConnectivityEventListener*)";

// The one level at which ensureConnection may switch wireless on; libraryLevelOf still turns it
// into CON_PROMPT_NEVER.
constexpr int kApprovedWirelessLevel = 3;

// Level 0 gives CON_PROMPT_ALL and 2 gives CON_PROMPT_NO_CAPTIVE. Any other number, such as 1, 3
// or an unknown 9, falls to CON_PROMPT_NEVER, so an unexpected level cannot bring up prompts by
// accident.
ConUIPromptLevel libraryLevelOf(ConnectivityPromptLevel level) {
    switch (level) {
        case 0:
            return CON_PROMPT_ALL;
        case 2:
            return CON_PROMPT_NO_CAPTIVE;
        default:
            return CON_PROMPT_NEVER;
    }
}

// Folds the library's eight known results into four statuses: 6 becomes CONNECTIVITY_NO_CONNECTION
// and 3 becomes CONNECTIVITY_FAILED, for example. A number outside 0 to 7 is logged and gets a
// status of its own, so callers can tell it from an ordinary failure.
ConnectivityRequestFinalStatusCode finalStatusOf(int result) {
    switch (result) {
        case 0:
            return CONNECTIVITY_CONNECTED;
        case 1:
        case 5:
        case 6:
            return CONNECTIVITY_NO_CONNECTION;
        case 2:
        case 3:
        case 4:
            return CONNECTIVITY_FAILED;
        case 7:
            return CONNECTIVITY_POLICY_FORBIDS;
        default:
            QWA_LOG_W("warn.tirroConutilsWrapper.unexpecteConutilsResponse",
                      "responseCode=%d connection_utils returned a response code QWA is not "
                      "prepared for",
                      result);
            return CONNECTIVITY_UNRECOGNISED;
    }
}

// The connection utilities keep the bus handle they were first set up with for the rest of
// the process (setting them up again changes nothing), so the handler owning that handle stays
// open as long, whichever wrapper goes first. Never destroyed, like the library's own state.
void keepForTheLibrary(const std::shared_ptr<sipc::SipcHandler>& handler) {
    static auto* mutex = new std::mutex;
    static auto* kept = new std::shared_ptr<sipc::SipcHandler>;
    std::lock_guard<std::mutex> lock(*mutex);
    // Only the first handler is stored. Replacing it with a later one could close the handle the
    // library still uses.
    if (!*kept) *kept = handler;
}

}  // namespace

// The steps run in this order so that a failed construction leaves nothing behind: both throws
// come before the handler is kept and before this object is registered as event context. The
// destructor does not run after such a throw, so it could not undo a registration.
TirroConutilsWrapper::TirroConutilsWrapper(std::shared_ptr<sipc::SipcHandler> handler)
    : sipcHandler(std::move(handler)) {
    if (!sipcHandler) throw std::invalid_argument("sipcHandler cannot be NULL");
    if (ConInit(sipcHandler->getUnderlyingSipcHandle()) == 0)
        throw std::runtime_error("connectivity could not be setup: ConInit() failed");
    keepForTheLibrary(sipcHandler);
    ConSetEventListener(&TirroConutilsWrapper::onConutilsEvent, this);
}

TirroConutilsWrapper::~TirroConutilsWrapper() {
    // Unhooks the callback before the list is emptied, because the registration holds a raw
    // pointer to this object.
    ConSetEventListener(nullptr, nullptr);
    std::lock_guard<std::mutex> lock(listenersMutex);
    listeners.clear();
}

// Makes at most one connection attempt and returns its mapped result. At level 3 with wireless
// off, wireless must first be switched on; if that fails, the answer is CONNECTIVITY_NO_CONNECTION
// and no attempt is made. Other levels leave the radio alone.
ConnectivityRequestFinalStatusCode TirroConutilsWrapper::ensureConnection(
    ConnectivityPromptLevel level, bool wifiOnly) const {
    ConUIPromptLevel libraryLevel = libraryLevelOf(level);
    if (level == kApprovedWirelessLevel && !callConWirelessEnabled()) {
        QWA_LOG_D(kEnsureSig,
                  "Trying to enable wireless because widget-approved wireless enabling");
        if (!callConSetWirelessEnabled(true)) {
            QWA_LOG_W("warn.tirroConutilsWrapper.unexpectedConutilsResponse",
                      "connection_utils failed to enable wireless");
            return CONNECTIVITY_NO_CONNECTION;
        }
    }
    int result = wifiOnly ? callConEnsureWifiConnection(libraryLevel)
                          : callConEnsureConnection(libraryLevel);
    return finalStatusOf(result);
}

int TirroConutilsWrapper::getActiveInterface() const {
    int active = callConActiveInterface();
    // Only 0 to 2 pass through. Anything else, such as -1, is logged and reported as 0.
    if (active >= 0 && active <= 2) return active;
    QWA_LOG_E("qwa_error_connectivityRequestor_getActiveInterface_responseUnexpectedEnum",
              "response=%d Did not recognize conutils connection interface enum value.", active);
    return 0;
}

// The pointer is stored, not owned: it must be non-null and stay valid until it is unsubscribed.
// Subscribing it twice makes it receive each event twice.
void TirroConutilsWrapper::subscribeToConnectivityEvents(ConnectivityEventListener* listener) {
    QWA_LOG_D(kSubscribeSig, "Subscribing to QWA conutils events");
    std::lock_guard<std::mutex> lock(listenersMutex);
    listeners.push_back(listener);
}

bool TirroConutilsWrapper::unsubscribeFromConnectivityEvents(ConnectivityEventListener* listener) {
    std::lock_guard<std::mutex> lock(listenersMutex);
    for (auto it = listeners.begin(); it != listeners.end(); ++it) {
        if (*it != listener) continue;
        QWA_LOG_D(kUnsubscribeSig, "Unsubscribing from QWA conutils events");
        // Removes one entry only, so a listener subscribed twice needs two calls. Returning at
        // once matters because erase invalidates the iterator.
        listeners.erase(it);
        return true;
    }
    return false;
}

bool TirroConutilsWrapper::shouldUseProxy() const {
    // Null asks for the yes or no answer alone; the proxy resolver passes a table pointer to the
    // same function to get the details.
    bool use = ConUseQuorinNetworkProxy(nullptr) != 0;
    QWA_LOG_D(kProxySig, "TirroConutilsWrapper::shouldUseProxy - shouldUseProxy=%s",
              use ? "true" : "false");
    return use;
}

bool TirroConutilsWrapper::callConWirelessEnabled() const {
    return ConWirelessEnabled() != 0;
}

void TirroConutilsWrapper::cancelUIPrompts() const {
    ConCancelUIPrompts();
}

// The callCon methods are overridable steps between ensureConnection or getActiveInterface and the
// library, which lets a test script the answers without a real connection.
int TirroConutilsWrapper::callConEnsureConnection(ConUIPromptLevel level) const {
    return ConEnsureConnection(level);
}

int TirroConutilsWrapper::callConEnsureWifiConnection(ConUIPromptLevel level) const {
    return ConEnsureWifiConnection(level);
}

bool TirroConutilsWrapper::callConSetWirelessEnabled(bool enabled) const {
    return ConSetWirelessEnabled(enabled ? 1 : 0) != 0;
}

int TirroConutilsWrapper::callConActiveInterface() const {
    return ConActiveInterface();
}

// A plain function pointer cannot carry an object, so the wrapper arrives as context. Unknown
// event numbers are logged and reach no listener.
void TirroConutilsWrapper::onConutilsEvent(ConEvent event, void* eventData, void* context) {
    auto* self = static_cast<TirroConutilsWrapper*>(context);
    if (self == nullptr) {
        QWA_LOG_E("qwa_error_conutilsEvent_thisNull",
                  "thiz pointer was null, events will not be fired");
        return;
    }
    switch (event) {
        case 0:
            self->raiseInterfaceChangedEvent(eventData);
            break;
        case 1:
            self->raiseConnectionResetEvent(eventData);
            break;
        case 2:
            self->raiseWirelessStateChangedEvent(eventData);
            break;
        default:
            QWA_LOG_W("qwa_warn_unexpected_conutils_event",
                      "event=%d Unexpected conutils event value", event);
    }
}

// Listeners are told even when the data is unusable: null or a number outside 0 to 2 is sent as 3.
// So 1 arrives as 1, and 5 arrives as 3.
void TirroConutilsWrapper::raiseInterfaceChangedEvent(void* eventData) {
    int value = 3;
    if (eventData == nullptr) {
        QWA_LOG_W("qwa_warn_tirroConutilsWrapper_fireInterfaceChangedEvent",
                  "eventData was null or unexpected type");
    } else {
        int given = *static_cast<int*>(eventData);
        if (given >= 0 && given <= 2)
            value = given;
        else
            QWA_LOG_W(
                "qwa_warn_tirroConutilsWrapper_fireInterfaceChangedEvent_unexpectedConutilsEnum",
                "conutilsInterfaceType=%dunexpected conutils interface type enum value", given);
    }
    // The lock stays held while the listeners run, here and in the other raise methods. A listener
    // must therefore not subscribe or unsubscribe on this wrapper from its callback, since
    // std::mutex is not recursive.
    std::lock_guard<std::mutex> lock(listenersMutex);
    QWA_LOG_D(kInterfaceSig,
              "QWA conutils interface changed event with enum value: %d, firing to %d listeners",
              value, static_cast<int>(listeners.size()));
    for (ConnectivityEventListener* listener : listeners) listener->onInterfaceChanged(value);
}

void TirroConutilsWrapper::raiseConnectionResetEvent(void*) {
    std::lock_guard<std::mutex> lock(listenersMutex);
    QWA_LOG_D(kResetSig, "QWA conutils connection reset event firing to %d listeners",
              static_cast<int>(listeners.size()));
    for (ConnectivityEventListener* listener : listeners) listener->onConnectionReset();
}

// The numbering changes on the way through: the library's 0 becomes 2 and 1 stays 1. The value 0
// is left for null data or an unknown state such as 7.
void TirroConutilsWrapper::raiseWirelessStateChangedEvent(void* eventData) {
    int value = 0;
    if (eventData == nullptr) {
        QWA_LOG_W("qwa_warn_tirroConutilsWrapper_fireWirelessStateChangedEvent",
                  "eventData was null or unexpected type");
    } else {
        int given = *static_cast<int*>(eventData);
        if (given == 0)
            value = 2;
        else if (given == 1)
            value = 1;
        else
            QWA_LOG_W(
                "qwa_warn_tirroConutilsWrapper_fireWirelessStateChangedEvent_"
                "unexpectedConutilsEnum",
                "conutilsWirelessState=%dunexpected conutils wireless state value", given);
    }
    std::lock_guard<std::mutex> lock(listenersMutex);
    QWA_LOG_D(kWirelessSig,
              "QWA conutils wireless state changed event with enum value: %d, firing to %d "
              "listeners",
              value, static_cast<int>(listeners.size()));
    for (ConnectivityEventListener* listener : listeners) listener->onWirelessStateChanged(value);
}

ConutilsWrapper& ConutilsWrapperFactory::getInstance() {
    // Built on the first call, with the language guarding against two threads building it at once.
    // If the constructor throws, the exception reaches the caller and the next call tries again.
    static TirroConutilsWrapper wrapper(sipc::SipcHandlerFactory::getSystemSipcHandler());
    return wrapper;
}

}  // namespace quorin::qwa::connectivity
