// The language chooser module: entry points and the "changeLocale" handler with its flags and
// the clean-up of a first language choice, recorded until it has run.
#include <fcntl.h>
#include <locale.h>
#include <string.h>
#include <unistd.h>

#include <new>
#include <string>

#include <deviceutil.h>
#include <shaltor_log.h>
#include <testroot.h>

#include "langchooser.h"
#include "langchooser_internal.h"

namespace {

const char kLocaleFlagFile[] = "/var/local/system/locale";

int ignoreX11Event(ShaltorModule*, XEvent*, void*) {
    return 0;
}

char* noReply(ShaltorModule*, ShaltorZelmRequest*, ShaltorConf*) {
    return nullptr;
}

int onChangeLocale(ShaltorModule* module, ShaltorSipcEvent* ev, void* data) {
    return module_langchooser_changeLocale(module, ev, data);
}

enum class Request { Plain, KeepDictionaries, Tutorial };

// Splits "<language>-x-<flag>" and "<language>-tut_inst-<flag>"; false for a bad flag.
bool splitRequest(const std::string& text, std::string* language, Request* request) {
    struct Suffix {
        const char* marker;
        Request when;
        const char* error;
    } suffixes[] = {{"-x-", Request::KeepDictionaries, "KeepDictionaryFlag"},
                    {"-tut_inst-", Request::Tutorial, "InstallTutorialLocaleFlag"}};
    *language = text;
    *request = Request::Plain;
    for (const Suffix& s : suffixes) {
        size_t at = text.find(s.marker);
        if (at == std::string::npos) continue;
        std::string flag = text.substr(at + strlen(s.marker));
        if (flag != "true" && flag != "false") {
            sh_error("langchooser:ChangeLocale InvalidArgument:reason=Invalid value for %s:",
                     s.error);
            return false;
        }
        *language = text.substr(0, at);
        *request = flag == "true" ? s.when : Request::Plain;
        return true;
    }
    return true;
}

// Creates an empty flag file; 0 or errno.
int createFlagFile(const char* path) {
    int fd = open(qzDevicePath(path).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    close(fd);
    return 0;
}

}  // namespace

extern "C" {

int module_langchooser_changeLocale(ShaltorModule* module, ShaltorSipcEvent* ev, void* data) {
    if (!module) return SH_BAD_ARGS_IN("module_langchooser_changeLocale", "(module != NULL)");
    if (!data) return SH_BAD_ARGS_IN("module_langchooser_changeLocale", "(userData != NULL)");
    auto* ctx = static_cast<LangchooserCtx*>(data);
    if (!ev || ev->param_type != SHALTOR_PARAM_STRING) {
        sh_warn("langchooser:INVALID_SIPC_PARAM:type=%d,expected=%d:", ev ? ev->param_type : -1,
                SHALTOR_PARAM_STRING);
        return 22;
    }
    std::string language;
    Request request;
    if (!splitRequest(ev->param.s, &language, &request)) return 22;
    // A language was set before only when the clean-up of the first choice is not still
    // pending: a first choice cut short is taken as the first again.
    const bool pending = langchooserCleanupPending(nullptr);
    const bool setBefore = module_langchooser_utilDoesFileExist(kLocaleFlagFile) && !pending;
    const char* found = module_langchooser_utilGetLocaleLangTag(ctx, language.c_str());
    std::string tag = found ? found : "";
    const bool firstChoice = !setBefore && found;
    const bool cleanupDue = firstChoice && request == Request::Plain &&
                            module_langchooser_utilDoesFileExist(kFactoryFresh);
    // Before anything changes: this choice's clean-up is what is pending now, or nothing is.
    if (cleanupDue)
        langchooserRecordCleanup(tag);
    else if (firstChoice && pending)
        langchooserEndCleanup();
    module_langchooser_utilChangeLocale(ctx, language.c_str());
    if (ctx->demoMode && found && std::string("zh-Hans-CN;").find(tag) != std::string::npos)
        module_langchooser_utilDeleteExtraDictionaries(ctx, tag.c_str());
    if (!firstChoice) return 0;
    if (request == Request::Plain) {
        // Only a switch that set the language cleans up for it; one that ended before leaves
        // the record to the next choice.
        if (cleanupDue && langchooserLanguageSet(ctx, tag)) {
            langchooserRunCleanup(ctx, tag);
        } else if (cleanupDue) {
            sh_info(
                "langchooser:LANGCHOOSER:The pending clean-up waits for its language to be set:"
                "langTag=%s",
                tag.c_str());
        } else {
            sh_info("langchooser:LANGCHOOSER:Not a factory-fresh device:deletion skipped");
        }
    } else if (ctx->demoMode) {
        return 0;
    } else if (request == Request::KeepDictionaries) {
        const char* oba = "/var/local/system/oba";
        if (int e = createFlagFile(oba))
            sh_info("langchooser:LANGCHOOSER:Error creating OBA file: errno=%d:OBA file", e);
        else
            sh_info("langchooser:LANGCHOOSER:OBA file created: %s:OBA file", oba);
    } else {
        const char* tut = "/var/local/system/asrtutorial";
        if (int e = createFlagFile(tut))
            sh_info(
                "langchooser:LANGCHOOSER:Error creating Tutorial relaunch file: errno=%d:"
                "Tutorial file",
                e);
        else
            sh_info("langchooser:LANGCHOOSER:Tutorial relaunch file created: %s:Tutorial file",
                    tut);
    }
    return 0;
}

ShaltorSipcCallback sipcCallbacks[5] = {
    {"com.vexo33.shaltor.langchooser", "changeLocale", onChangeLocale, nullptr, nullptr},
    {"com.vexo33.paf", "changeLocale", onChangeLocale, nullptr, nullptr},
    {"com.vexo33.fluvan", "changeLocale", onChangeLocale, nullptr, nullptr},
    {"com.vexo33.asr", "changeLocale", onChangeLocale, nullptr, nullptr},
    {"com.vexo33.languagepicker", "changeLocale", onChangeLocale, nullptr, nullptr},
};
int sipcCallbackNum = 5;
ShaltorX11Callback x11Callback = {ExposureMask, ignoreX11Event};
ShaltorZelmHandler zelmCallback = noReply;

int init(ShaltorModule*, void** data) {
    auto* ctx = new (std::nothrow) LangchooserCtx();
    if (!ctx) {
        sh_error("%s:OUT_OF_MEMORY::failed to allocate %s", "init", "ctx");
        return 0;
    }
    ctx->demoMode = in_demo_mode();
    if (ctx->demoMode) sh_info("langchooser:LANGCHOOSER:Starting in demo mode:");
    int err = module_langchooser_utilInitLanguageTable(ctx);
    if (err) {
        sh_error("langchooser:INIT_LANG_TABLE_FAILED:err=%d:%s", err, strerror(err));
        delete ctx;
        return 0;
    }
    module_langchooser_utilLoadAvailableLanguages(ctx);
    // A first choice cut short after it set the language and before its clean-up ended is
    // finished now, once the locale file names the record's language. One cut before the
    // language was set is no choice yet: its record waits for the next first choice, which
    // records its own language in its place.
    if (module_langchooser_utilDoesFileExist(kLocaleFlagFile)) langchooserFinishPendingCleanup(ctx);
    const char* current = setlocale(LC_MESSAGES, nullptr);
    std::string saved = current ? current : "C";
    setlocale(LC_ALL, "en_US.utf8");
    if (saved != "C") {
        setlocale(LC_ALL, saved.c_str());
        if (module_langchooser_isBootAfterUpdate())
            module_langchooser_replaceBootImage(saved.c_str());
    }
    *data = ctx;
    return 0;
}

int deinit(ShaltorModule*, void* data) {
    auto* ctx = static_cast<LangchooserCtx*>(data);
    if (ctx) module_langchooser_utilReleaseLanguageTable(ctx);
    delete ctx;
    return 0;
}

}  // extern "C"
