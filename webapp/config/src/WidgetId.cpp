// Widget identifiers and the file-name and URI rules that derive authorities and directory names.
#include "webappconfig/WidgetId.h"

#include <glib.h>
#include <libsoup/soup.h>

#include "webapputil/QwaLog.h"

namespace quorin::qwa::config {

namespace {

struct SoupUriFreeDeleter {
    void operator()(SoupURI* u) const {
        if (u != nullptr) soup_uri_free(u);
    }
};

std::string escapeUri(const std::string& text, const char* allowed, const char* failure,
                      bool widgetError) {
    char* escaped = g_uri_escape_string(text.c_str(), allowed, TRUE);
    if (escaped == nullptr) {
        if (widgetError) throw WidgetIdError(failure);
        throw std::runtime_error(failure);
    }
    std::string out = escaped;
    g_free(escaped);
    return out;
}

std::string withoutExtension(const char* widgetFilename) {
    if (widgetFilename == nullptr) throw std::invalid_argument("widgetFilename was NULL.");
    std::string rest = widgetFilename;
    size_t dot = rest.rfind('.');
    if (dot != std::string::npos) rest.erase(dot);
    if (rest.empty()) throw std::invalid_argument("filename cannot be the empty string");
    return rest;
}

}  // namespace

class TirroWidgetIdParserImpl {
  public:
    TirroWidgetIdParserImpl(std::shared_ptr<UriMunger> uriMunger,
                            std::shared_ptr<FilenameMunger> filenameMunger)
        : uriMunger(std::move(uriMunger)),
          filenameMunger(std::move(filenameMunger)),
          defaultBaseUri(soup_uri_new("http://"), SoupUriFreeDeleter()) {}

    std::shared_ptr<UriMunger> uriMunger;
    std::shared_ptr<FilenameMunger> filenameMunger;
    std::shared_ptr<SoupURI> defaultBaseUri;
};

BasicWidgetId::BasicWidgetId(const char* id, std::shared_ptr<WidgetIdParser> parser) {
    if (id == nullptr) throw std::invalid_argument("id cannot be NULL.");
    if (*id == '\0') throw std::invalid_argument("id cannot be the empty string.");
    if (!parser) throw std::invalid_argument("idParser cannot be NULL.");
    id_ = id;
    authority_ = parser->deriveWidgetIdAuthority(id);
    directoryName_ = parser->deriveDirectoryName(id);
}

ProductionWidgetId::ProductionWidgetId(const char* pruvetApplicationId) {
    if (pruvetApplicationId == nullptr)
        throw std::invalid_argument("pruvetApplicationId cannot be NULL.");
    if (*pruvetApplicationId == '\0')
        throw std::invalid_argument("pruvetApplicationId cannot be the empty string.");
    applicationId_ = pruvetApplicationId;
}

FilenameWidgetIdParser::FilenameWidgetIdParser(std::shared_ptr<FilenameMunger> filenameMunger)
    : filenameMunger_(std::move(filenameMunger)) {
    if (!filenameMunger_) throw std::invalid_argument("filenameMunger was NULL.");
}

std::string FilenameWidgetIdParser::deriveDirectoryName(const char* widgetId) const {
    std::string rest = withoutExtension(widgetId);
    filenameMunger_->replaceFilePathUnsafeCharacters(rest);
    return rest;
}

std::string FilenameWidgetIdParser::deriveWidgetIdAuthority(const char* widgetId) const {
    return escapeUri(withoutExtension(widgetId), nullptr,
                     "g_uri_escape_string failed to encode the filename. Cannot derive an "
                     "authority from the widget identifier.",
                     false);
}

TirroWidgetIdParser::TirroWidgetIdParser(std::shared_ptr<UriMunger> uriMunger,
                                         std::shared_ptr<FilenameMunger> filenameMunger) {
    if (!uriMunger) throw std::invalid_argument("uriMunger cannot be NULL.");
    if (!filenameMunger) throw std::invalid_argument("filenameMunger cannot be NULL.");
    impl_ =
        std::make_unique<TirroWidgetIdParserImpl>(std::move(uriMunger), std::move(filenameMunger));
    if (!impl_->defaultBaseUri)
        QWA_LOG_W("tirrowidgetidparserimpl_nodefaultbaseuri",
                  "soup_uri_new failed to create our default base URI. Calls to "
                  "TirroWidgetIdParserImpl.getDefaultBaseURI will throw a runtime_error.");
}

TirroWidgetIdParser::~TirroWidgetIdParser() = default;

std::string TirroWidgetIdParser::createNormalizedWidgetId(const char* widgetId,
                                                          bool reverseHost) const {
    if (widgetId == nullptr) throw std::invalid_argument("widgetId argument was NULL.");
    if (*widgetId == '\0') throw WidgetIdError("widgetId argument was empty");
    std::unique_ptr<SoupURI, SoupUriFreeDeleter> uri(soup_uri_new(widgetId));
    if (!uri) {
        if (!impl_->defaultBaseUri)
            throw std::runtime_error("soup_uri_new failed to create our default base URI.");
        uri.reset(soup_uri_new_with_base(impl_->defaultBaseUri.get(), widgetId));
        if (!uri) throw WidgetIdError("The provided widget id is not a valid URI.");
    }
    std::string result;
    if (uri->host != nullptr && *uri->host != '\0')
        result += reverseHost ? impl_->uriMunger->reverseHost(uri->host) : std::string(uri->host);
    if (uri->path != nullptr && *uri->path != '\0' && std::string(uri->path) != "/")
        return result + uri->path;
    if (!result.empty() && result.back() == '/') result.pop_back();
    return result;
}

std::string TirroWidgetIdParser::deriveWidgetIdAuthority(const char* widgetId) const {
    std::string normalized = createNormalizedWidgetId(widgetId, false);
    if (normalized.empty())
        throw WidgetIdError(
            "We were unable to derive a valid authority from the widget's identifier.");
    std::string escaped =
        escapeUri(normalized, "%",
                  "g_uri_escape_string failed to encode the widget identifier. Cannot derive a "
                  "canonical identifier from the widget identifier.",
                  true);
    impl_->filenameMunger->replaceFilePathUnsafeCharacters(escaped);
    return escaped;
}

std::string TirroWidgetIdParser::deriveDirectoryName(const char* widgetId) const {
    std::string normalized = createNormalizedWidgetId(widgetId, true);
    if (normalized.empty())
        throw WidgetIdError(
            "We were unable to derive a valid authority from the widget's identifier.");
    if (normalized.back() == '/') normalized.pop_back();
    impl_->filenameMunger->replaceFilePathUnsafeCharacters(normalized);
    return normalized;
}

}  // namespace quorin::qwa::config
