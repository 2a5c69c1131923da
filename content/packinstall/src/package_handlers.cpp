// The work behind each package request: the "csp-" commands, the font folder checksum, the
// start-up decision and what each request announces.
#include <durable_file.h>
#include <errno.h>
#include <fcntl.h>
#include <glob.h>
#include <openssl/evp.h>
#include <plog.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "packinstall_internal.h"

extern "C" char** environ;

namespace {

constexpr const char* kChecksumFile = "/var/local/system/fontBundle.checksum";
constexpr const char* kFullBinUpdateFile = "/var/local/fontUpdateSkip";
constexpr const char* kNoTransitions = "/var/local/system/no_transitions";

std::string g_checksum;  // in memory; empty when none
CpdRequest* g_pendingUpdate = nullptr;
std::mutex voxInstallMutex;
int voxInstallInProgress = 0;

std::string fontFolder() {
    return cpd::devicePath(cpd::kFontFolder);
}

std::vector<std::string> globPaths(const std::string& pattern) {
    glob_t found{};
    std::vector<std::string> out;
    if (glob(pattern.c_str(), 0, nullptr, &found) == 0)
        for (size_t i = 0; i < found.gl_pathc; ++i) out.emplace_back(found.gl_pathv[i]);
    globfree(&found);
    return out;
}

// The output of "ls -lrt" over the given files with times in UTC.
bool listingOf(const std::vector<std::string>& files, std::string& out) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    std::vector<const char*> argv = {"ls", "-lrt"};
    for (const auto& f : files) argv.push_back(f.c_str());
    argv.push_back(nullptr);
    std::vector<std::string> envText = {"TZ=UTC", "LC_ALL=C"};
    for (char** e = environ; *e; ++e)
        if (strncmp(*e, "TZ=", 3) != 0 && strncmp(*e, "LC_ALL=", 7) != 0) envText.emplace_back(*e);
    std::vector<char*> env;
    for (auto& e : envText) env.push_back(e.data());
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "ls", &actions, nullptr,
                                const_cast<char* const*>(argv.data()), env.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return false;
    }
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return true;
}

std::string md5Hex(const std::string& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest, &length, EVP_md5(), nullptr);
    std::string hex;
    char two[3];
    for (unsigned int i = 0; i < length; ++i) {
        snprintf(two, sizeof two, "%02x", digest[i]);
        hex += two;
    }
    return hex;
}

const char* languageOr(const CpdRequest* request, const char* fallback) {
    return request && request->language ? request->language : fallback;
}

}  // namespace

namespace cpd {

void removeFontBins() {
    for (const auto& bin : globPaths(fontFolder() + "/*.bin")) unlink(bin.c_str());
}

}  // namespace cpd

extern "C" int csp_RemountFonts(void) {
    return cpd::runCommand({"csp-instbundle", "--mount-only"});
}
extern "C" int csp_SkipChecksum(void) {
    return cpd::runCommand({"csp-instbundle", "--skip-checksum"});
}
extern "C" int csp_installAll(int force) {
    return force ? cpd::runCommand({"csp-instbundle", "--force-update"})
                 : cpd::runCommand({"csp-instbundle"});
}
extern "C" int csp_update_props(void) {
    return cpd::runCommand({"csp-update-props"});
}

extern "C" int csp_instFont(const char* language, int force) {
    if (!language) {
        plog_error("def:csp_instfont:InvalidArg:Param language cannot be null");
        return 1;
    }
    const std::string bundle = std::string(cpd::kFontFolder) + "/" + language + ".font";
    return force ? cpd::runCommand({"csp-instbundle", "--force-update", bundle.c_str()})
                 : cpd::runCommand({"csp-instbundle", bundle.c_str()});
}

extern "C" int csp_unbundleAll(int force) {
    return force ? cpd::runCommand({"csp-unbundle-all", "--force-update"})
                 : cpd::runCommand({"csp-unbundle-all"});
}

extern "C" int csp_unbundle(const char* path, int force) {
    if (!path) {
        plog_error("def:csp_unbundle::Invalid arg");
        return 1;
    }
    return force ? cpd::runCommand({"csp-unbundle", "--force-update", path})
                 : cpd::runCommand({"csp-unbundle", path});
}

extern "C" int csp_unbundle_vox(const char* path) {
    if (!path) {
        plog_error("def:csp_unbundle_vox::Invalid arg");
        return 1;
    }
    return cpd::runCommand({"csp-unbundle-vox", path});
}

extern "C" int generateDirectoryListingChecksum(char* buffer) {
    const std::string folder = fontFolder();
    for (size_t at = 1; at <= folder.size(); ++at)
        if (at == folder.size() || folder[at] == '/') mkdir(folder.substr(0, at).c_str(), 0777);
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0)
        plog_error("def:mkdirError:path=%s,error=%s:cannot create directory structure under path",
                   cpd::kFontFolder, strerror(errno));
    std::string listing;
    const auto files = globPaths(folder + "/*font*");
    if (!files.empty() && !listingOf(files, listing)) {
        plog_error("def:generateChecksum:Remove:%s:Error calculating directory listing checksum",
                   cpd::kFontFolder);
        return 1;
    }
    const std::string hex = md5Hex(listing);
    snprintf(buffer, 33, "%s", hex.c_str());
    return hex.size() == 32 ? 0 : 1;
}

extern "C" int persistDirectoryListingChecksum(void) {
    g_checksum.clear();
    char buffer[33] = "";
    if (generateDirectoryListingChecksum(buffer) != 0) {
        plog_error("def:persistChecksum::Error generating font bundle checksum");
        return 1;
    }
    g_checksum = buffer;
    // Replaced whole: a kill or a full disk leaves the checksum before, never a short one.
    const int error =
        qzReplaceFile(cpd::devicePath(kChecksumFile), std::string_view(buffer, 32), 0666);
    if (error != 0) {
        if (qz_replace_failed_writing(error))
            plog_error("def:persistChecksum::Error persisting directory listing checksum");
        else
            plog_error("def:persistChecksum:FileInaccessible:Checksum not written to file");
        return 1;
    }
    plog_info("def:persistChecksum:md5sum=%s:Written to  file", buffer);
    return 0;
}

extern "C" int initializeDirectoryListingChecksum(void) {
    if (!g_checksum.empty()) {
        plog_info("def:initializeChecksum:checksum:%s:", g_checksum.c_str());
        return 0;
    }
    FILE* file = fopen(cpd::devicePath(kChecksumFile).c_str(), "r");
    if (!file) {
        plog_error("def:initializeChecksum::Checksum persistence file not accessible.");
        return 1;
    }
    char word[33] = "";
    const int n = fscanf(file, "%32s", word);
    fclose(file);
    if (n != 1 || strlen(word) != 32) {
        plog_error("def:initializeChecksum:incorrect checksum:");
        return 1;
    }
    g_checksum = word;
    return 0;
}

extern "C" int compareDirectoryListingChecksum(const char* checksum) {
    return checksum && !g_checksum.empty() && g_checksum == checksum ? 0 : 1;
}

extern "C" int compareChecksum(void) {
    char current[33] = "";
    if (generateDirectoryListingChecksum(current) != 0) {
        plog_error("def:fullScan::Error generating font bundle checksum");
        return 1;
    }
    if (initializeDirectoryListingChecksum() != 0) {
        plog_error("def:fullScan::Error fetching persisted font bundle checksum");
        return 1;
    }
    if (compareDirectoryListingChecksum(current) != 0) {
        plog_error("def:fullscan:NewChecksum:%s:Checksum mismatch", current);
        cpd::recordMetric("FullScan", "checksumMismatch", 1);
        return 1;
    }
    plog_info("def:fullscan:Checksum:%s:Checksum verification successful", current);
    return 0;
}

extern "C" int isFirstTimeBoot(void) {
    const std::string skip = cpd::devicePath(kFullBinUpdateFile);
    if (access(skip.c_str(), F_OK) == 0) {
        if (unlink(skip.c_str()) != 0)
            plog_error("def:isFirstTimeBoot:Status: %d:Error removing FULL_BIN_UPDATE_FILE", errno);
        plog_info("def:isFirstTimeBoot::Restart after full bin update");
        return 1;
    }
    if (access(cpd::devicePath(kNoTransitions).c_str(), F_OK) == 0) {
        plog_info("def:isFirstTimeBoot::Restart after shipping mode");
        return 1;
    }
    if (access(cpd::devicePath(kChecksumFile).c_str(), F_OK) == 0) return 0;
    plog_info("def:isFirstTimeBoot::No need to rescan");
    return 1;
}

extern "C" int readBinCount(void) {
    const int count = static_cast<int>(globPaths(fontFolder() + "/*.bin").size());
    plog_info("voruvidevedo:Number of font bins avail:Bin_Count=%d:", count);
    return count;
}

extern "C" int broadcastInstallStatus(int failed, const char* event, const char* language) {
    SipcStatus status = SipcCreateAndSendEventWithParameters(cpd::handle(), event, "%d%s", failed,
                                                             language ? language : "rescan");
    if (status != 0)
        plog_error("def:broadcastInstallStatus:status: %d:Error while sending fontsModified Event",
                   static_cast<int>(status));
    return static_cast<int>(status);
}

extern "C" int broadcastRestartStatus(void) {
    if (!isActiveApp("com.vexo33.booklet.reader")) return 0;
    SipcStatus status =
        SipcCreateAndSendEventWithParameters(cpd::handle(), "fontsUpdated", "%d", 0);
    if (status != 0)
        plog_error(
            "def:broadcastRestartStatus:status: %d:Error while sending fontsUpdated Event to "
            "Reader",
            static_cast<int>(status));
    sleep(3);
    return static_cast<int>(status);
}

extern "C" int getVoxInstallState(void) {
    std::lock_guard<std::mutex> lock(voxInstallMutex);
    return voxInstallInProgress;
}

extern "C" void setVoxInstallState(int state) {
    std::lock_guard<std::mutex> lock(voxInstallMutex);
    voxInstallInProgress = state;
}

extern "C" int processRescanRequestHandle(void) {
    plog_info("def:RescanRequestProcessing::");
    return csp_installAll(0);
}

// Pre-process handlers.
extern "C" int preProcessRequestDefaultHandle(CpdRequest* request) {
    plog_info("def:DefaultRequestPreprocessing:RequestType:%d:Invoking default handler",
              request->type->id);
    return ensureUserStoreAvailability(request) ? CPD_STOP : CPD_RUN;
}

extern "C" int preProcessRescanRequestHandle(CpdRequest* request) {
    plog_info("def:RescanRequestPreprocessing:RequestType:%d:Invoking default handler",
              request->type->id);
    return ensureUserStoreAvailability(request) ? CPD_SKIP : CPD_RUN;
}

extern "C" int preProcessUserStoreAvailableRequestHandle(CpdRequest* request) {
    plog_info("def:UserStoreAvailableRequestProcessing::");
    if (compareChecksum() == 0) return CPD_STOP;
    request->type = getCpdRequestTypeById(CPD_RESCAN);
    return ensureUserStoreAvailability(request) ? CPD_SKIP : CPD_RUN;
}

extern "C" int preProcessStartupRequestHandle(CpdRequest* request) {
    plog_info("def:StartupRequestProcessing::");
    const std::string marker = cpd::fontUpdateFile();
    if (!marker.empty()) unlink(marker.c_str());
    if (wait_for_userstore() != 0) {
        plog_error("def:voruvidevedoExiting::User store unavailable");
        slow_exit(1);
    }
    int next = CPD_REMOUNT;
    if (isFirstTimeBoot())
        next = CPD_SKIP_CHECKSUM;
    else if (compareChecksum() != 0)
        next = CPD_RESCAN;
    request->type = getCpdRequestTypeById(next);
    return ensureUserStoreAvailability(request) ? CPD_SKIP : CPD_RUN;
}

// Process handlers.
extern "C" int processFullScanRequestHandle(CpdRequest*) {
    plog_info("def:FullScanRequestProcessing::");
    if (SetFontUpdateScreenVisibility(1) != 0) return 6;
    timespec start{}, end{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    const int status = csp_installAll(0);
    clock_gettime(CLOCK_MONOTONIC, &end);
    cpd::recordMetric("FullScan", "Duration",
                      static_cast<int>((end.tv_sec - start.tv_sec) * 1000 +
                                       (end.tv_nsec - start.tv_nsec) / 1000000));
    csp_update_props();
    return status;
}

extern "C" int processRemountRequestHandle(CpdRequest*) {
    plog_info("def:FullScan-Remount-RequestProcessing::");
    return csp_RemountFonts();
}

extern "C" int processSkipChecksumRequestHandle(CpdRequest*) {
    plog_info("def:FullScan-skipChecksum-RequestProcessing::");
    return csp_SkipChecksum();
}

extern "C" int processScanFontRequestHandle(CpdRequest* request) {
    plog_info("def:ScanFontRequestProcessing::");
    const int status = csp_unbundle(request->bundlePath, 0);
    return status != 0 ? status : csp_instFont(request->language, 0);
}

extern "C" int processUpdatePrestepRequestHandle(CpdRequest* request) {
    plog_info("def:processUpdatePrestepRequestHandle::");
    if (!g_pendingUpdate) {
        g_pendingUpdate = createRequest(request->bundlePath, request->language, request->type->id);
        if (!g_pendingUpdate) return 1;
    }
    return 0;
}

extern "C" int processUpdateFontRequestHandle(CpdRequest*) {
    plog_info("def:processUpdateFontRequestHandle::");
    if (SetFontUpdateScreenVisibility(1) != 0) return 6;
    const int bins = readBinCount();
    int status;
    if (bins == 1 && g_pendingUpdate) {
        plog_info("def:Request processing:path:%s   lang: %s:",
                  g_pendingUpdate->bundlePath ? g_pendingUpdate->bundlePath : "",
                  g_pendingUpdate->language ? g_pendingUpdate->language : "");
        status = csp_unbundle(g_pendingUpdate->bundlePath, 1);
        if (status == 1) {
            cpd::removeFontBins();
            status = 6;
        } else {
            if (status == 0) status = csp_instFont(g_pendingUpdate->language, 1);
            cpd::recordMetric("FontUpdateRequestProcessing", languageOr(g_pendingUpdate, ""), 1);
            csp_update_props();
            persistDirectoryListingChecksum();
        }
    } else if (bins <= 0) {
        csp_update_props();
        persistDirectoryListingChecksum();
        status = 1;
    } else {
        status = csp_unbundleAll(1);
        if (status == 1) {
            cpd::removeFontBins();
            status = 6;
        } else {
            if (status == 3) status = csp_installAll(1);
            cpd::recordMetric("FontUpdateRequestProcessing", "BinCount", bins);
            csp_update_props();
            persistDirectoryListingChecksum();
        }
    }
    freeRequest(g_pendingUpdate);
    g_pendingUpdate = nullptr;
    return status;
}

extern "C" int processInstallKeyboardRequestHandle(CpdRequest* request) {
    plog_info("def:InstallKeyboardRequestProcessing::");
    return csp_unbundle(request->bundlePath, 0);
}

extern "C" int processInstallTtsRequestHandle(CpdRequest* request) {
    plog_info("def:InstallTtsRequestProcessing::");
    setVoxInstallState(1);
    const int status = csp_unbundle_vox(request->bundlePath);
    setVoxInstallState(0);
    return status;
}

// Post-process handlers.
extern "C" int postProcessFullScanRequestHandle(CpdRequest*, int status) {
    plog_info("def:FullScanPostProcessing:processReqErrCode:%d:", status);
    csp_update_props();
    persistDirectoryListingChecksum();
    cpd::setFontsMounted(1);
    SipcCreateAndSendEventWithParameters(cpd::handle(), "fontsMounted", "%d", 1);
    return status;
}

namespace {

// After a rescan or a font update: reboot when the install asked for it, otherwise announce
// the outcome unless nothing was done.
void finishFontWork(const CpdRequest* request, int status, const char* rebootSource) {
    if (status == 4) {
        broadcastRestartStatus();
        cpd::recordMetric(rebootSource, "DeviceReboot", 1);
        cpd::runCommand({"reboot"});
    } else if (status != 6) {
        broadcastInstallStatus(status != 0, "fontsModified", request->language);
        csp_update_props();
    }
}

}  // namespace

extern "C" int postProcessRescanRequestHandle(CpdRequest* request, int status) {
    plog_info("def:RescanPostProcessing:processReqErrCode:%d:", status);
    persistDirectoryListingChecksum();
    cpd::setFontsMounted(1);
    SipcCreateAndSendEventWithParameters(cpd::handle(), "fontsMounted", "%d", 1);
    csp_update_props();
    if (status == 6)
        plog_info(
            "def:RescanPostProcessing:processReqErrCode:%d:No errors during rescan, neither "
            "frameworkRestart or reboot is required.",
            status);
    finishFontWork(request, status, "RescanRequestProcessing");
    updatePendingRestartState(0);
    SetFontUpdateScreenVisibility(0);
    return status;
}

extern "C" int postProcessScanFontRequestHandle(CpdRequest* request, int status) {
    plog_info("def:postProcessScanFontRequestHandle:processReqErrCode:%d:", status);
    if (status != 6) {
        broadcastInstallStatus(status != 0, "fontsModified", request->language);
        csp_update_props();
    }
    if (status == 0) {
        const int rc = set_title_message("cp.fonts.updated");
        if (rc != 0)
            plog_error(
                "voruvidevedo:postProcessScanFontRequestHandle:Error:%d:Could not set font update "
                "title",
                rc);
    }
    cpd::recordMetric(status == 0 ? "FontInstallSuccess" : "FontInstallFailure",
                      languageOr(request, ""), 1);
    persistDirectoryListingChecksum();
    return status;
}

extern "C" int postProcessRestartRequestHandle(CpdRequest* request, int status) {
    plog_info("def:postProcessRestartRequestHandle:processReqErrCode:%d:", status);
    finishFontWork(request, status, "FontUpdate");
    SetFontUpdateScreenVisibility(0);
    updatePendingRestartState(0);
    return status;
}

extern "C" int postProcessInstallKeyboardRequestHandle(CpdRequest* request, int status) {
    plog_info("def:InstallKeyboardPostProcessing:processReqErrCode:%d:", status);
    broadcastInstallStatus(status != 0, "keyboardInstalled", request->language);
    int result = status;
    if (status == 0) {
        char* ignored = nullptr;
        SipcStatus rc =
            SipcGetStringProperty(cpd::handle(), "com.vexo33.keyboard", "rescan", &ignored);
        if (ignored) SipcFreeString(ignored);
        if (rc != 0) {
            plog_error("voruvidevedo:InstallKeyboardPostProcessing:Error:%d:Keyboard rescan failed",
                       static_cast<int>(rc));
            result = 1;
        }
    }
    cpd::recordMetric(result == 0 ? "KeyboardInstallSuccess" : "KeyboardInstallFailure",
                      languageOr(request, ""), 1);
    return result;
}

extern "C" int postProcessInstallTtsRequestHandle(CpdRequest* request, int status) {
    plog_info("def:InstallTtsPostProcessing:processReqErrCode:%d:", status);
    broadcastInstallStatus(status != 0, "ttsInstalled", request->language);
    cpd::recordMetric(status == 0 ? "TtsInstallSuccess" : "TtsInstallFailure",
                      languageOr(request, ""), 1);
    return status;
}
