// The saving state provider: new states with fresh ids, saving into and loading from the tree.
#include "StateIo.h"
#include "webappstate/StateDocument.h"
#include "webappstate/StateProvider.h"
#include "webappstate/StateStorage.h"
#include "webapputil/QwaLog.h"
#include "webapputil/UriUtil.h"

namespace quorin::qwa::contextState {

// This is the budget of the whole tree, not of one document: the writer subtracts what is already
// indexed, so with 150000 bytes stored, 54800 are left before old state files have to go.
const unsigned int TirroExecutionContextStateProvider::maxStateDataBytes = 204800;
const char* const TirroExecutionContextStateProvider::stateFileRootFolder =
    "file:///tmp/qwa/.sessions";

namespace {

const char* const kFailsafeEvent = "tirroexecutionstateprovider_deletefilefailsafe";

// Removes a failed save's file; a failure to do so is only logged.
void discardStateFile(GFile& file, const char* message) {
    try {
        util::deleteFile(file, nullptr);
    } catch (const std::runtime_error& error) {
        // A std::runtime_error ends here, so the caller of persistState still gets the false or
        // the exception of the save itself.
        QWA_LOG_W(kFailsafeEvent, "%s%s", message, error.what());
    }
}

}  // namespace

std::shared_ptr<MutableExecutionContextState>
TirroExecutionContextStateProvider::newMutableExecutionContextState() const {
    // The id also names the state's file, so a fresh random one keeps a new state apart from those
    // already stored. Nothing reaches the disk until persistState.
    std::string stateId = util::UUID::generateNewRandomUUID().toString();
    return std::make_shared<TirroExecutionContextState>(getAppId(), stateId.c_str());
}

bool TirroExecutionContextStateProvider::persistState(
    std::shared_ptr<ExecutionContextState> state) const {
    if (!state) throw std::invalid_argument("contextState argument was NULL");
    // A save passes true because it may be the first to need the tree; loadStateInternal passes
    // false. A root that is refused throws here, before there is a file to discard.
    std::shared_ptr<GFile> root = getRootFolder(stateFileRootFolder, nullptr, true);
    const char* appId = nullptr;
    const char* stateId = nullptr;
    io::requireIds(*state, appId, stateId);
    std::shared_ptr<GFile> file = getStateFile(appId, stateId, *root);
    TirroExecutionContextStateWriter writer(file, root, maxStateDataBytes);
    bool written = false;
    try {
        written = writer.writeAll(state, nullptr);
    } catch (...) {
        // The writer opens the target before it reads any of the document and can stop midway, so
        // the file is removed on this path and on the false one below. Otherwise a later load
        // could find a document that was cut off.
        discardStateFile(*file,
                         "deleteFile threw an exception but we are in a psedo-finally block so "
                         "we'll absorb and rethrow the outer exception. message = ");
        throw;
    }
    if (written) return true;
    // False is the writer's ordinary answer when the document did not fit, either within the quota
    // after old files were deleted or on the device.
    discardStateFile(*file,
                     "deleteFile threw an exception but the state writer failed so we will just "
                     "return false. message = ");
    return false;
}

std::shared_ptr<ExecutionContextState> TirroExecutionContextStateProvider::loadState(
    const char* stateId) {
    return loadStateInternal(getAppId(), stateId, stateFileRootFolder, nullptr);
}

std::shared_ptr<ExecutionContextState> loadStateInternal(const char* appId, const char* stateId,
                                                         const char* rootFolderUri,
                                                         GCancellable* cancellable) {
    if (appId == nullptr) throw std::invalid_argument("appId uri argument was NULL.");
    if (stateId == nullptr) throw std::invalid_argument("stateId uri argument was NULL.");
    if (rootFolderUri == nullptr) throw std::invalid_argument("rootFolder uri argument was NULL.");
    std::shared_ptr<GFile> root = getRootFolder(rootFolderUri, cancellable, false);
    std::shared_ptr<GFile> file = getStateFile(appId, stateId, *root);
    // GIO hands over this string, so it is freed here. It must live until unmarshal returns, which
    // gets it as the document's name.
    std::unique_ptr<char, decltype(&g_free)> uri(g_file_get_uri(file.get()), &g_free);
    QWA_LOG_D("TirroExecutionContextStateProvider.loadStateInternal",
              " - About to load state from %s", uri.get());
    std::shared_ptr<GInputStream> stream = openStateFileForRead(*file, cancellable);
    LibXmlExecutionContextStateParser codec;
    // Both ids come from the arguments, not from the document. If unmarshal throws, the partly
    // filled state is dropped and the caller gets none of it.
    auto state = std::make_shared<TirroExecutionContextState>(appId, stateId);
    codec.unmarshal(stream, uri.get(), state);
    return state;
}

}  // namespace quorin::qwa::contextState
