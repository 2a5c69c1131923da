// Localized lookup, the language-tag validator and the user agent's locale.
#include "webappcontent/LocalizedLoader.h"

#include <unicode/uloc.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>

#include "webapputil/QwaLog.h"

namespace quorin::qwa {

const char* const ObsLanguageTagValidator::REGEX_PATTERN = "^[[:alpha:]]{1,8}(-[[:alnum:]]{1,8})*$";
const char* const LocalizedLoader::LOCALES_DIR_NAME = "locales";
const char* const LocalizedLoader::LOCALES_PREFIX = "locales/";

ObsLanguageTagValidator::ObsLanguageTagValidator() {
    if (regcomp(&regex, REGEX_PATTERN, REG_EXTENDED | REG_NOSUB) != 0)
        throw std::runtime_error("ObsLanguageTagValidator regex failure");
}

ObsLanguageTagValidator::~ObsLanguageTagValidator() {
    regfree(&regex);
}

bool ObsLanguageTagValidator::isValid(const char* tag) {
    return tag != nullptr && regexec(&regex, tag, 0, nullptr, 0) == 0;
}

LocalizedLoader::LocalizedLoader(std::shared_ptr<ContentLoader> source,
                                 std::shared_ptr<LanguageTagValidator> validator,
                                 const std::vector<std::string>& locales)
    : ContentLoaderDecorator(std::move(source)),
      validator(std::move(validator)),
      locales(locales) {}

LocalizedLoader::LocalizedLoader(std::shared_ptr<ContentLoader> source)
    : LocalizedLoader(std::move(source), std::make_shared<ObsLanguageTagValidator>(),
                      content::UserAgentLocaleDeriver::explodeLanguageTag(
                          content::UserAgentLocaleDeriver::getCurrentLocale())) {}

GInputStream* LocalizedLoader::get(const char* path) {
    if (!isValidPathArgument(path, '/')) return nullptr;
    ContentLoader* inner = source.get();
    return executeLocalization<GInputStream*>([inner](const char* p) { return inner->get(p); },
                                              nullptr, path);
}

std::shared_ptr<ContentInfo> LocalizedLoader::getInfo(const char* path) const {
    if (!isValidPathArgument(path, '/')) return nullptr;
    const ContentLoader* inner = source.get();
    return executeLocalization<std::shared_ptr<ContentInfo>>(
        [inner](const char* p) { return inner->getInfo(p); }, nullptr, path);
}

bool LocalizedLoader::exists(const char* path) const {
    if (!isValidPathArgument(path, '/')) return false;
    const ContentLoader* inner = source.get();
    return executeLocalization<bool>([inner](const char* p) { return inner->exists(p); }, false,
                                     path);
}

bool LocalizedLoader::isValidLanguageTag(const std::string& tag) const {
    return validator->isValid(tag.c_str());
}

std::vector<std::string> LocalizedLoader::splitFirstTwoPathComponents(const std::string& path) {
    size_t first = path.find('/');
    if (first == std::string::npos) return {path};
    size_t second = path.find('/', first + 1);
    if (second == std::string::npos) second = path.size();
    return {path.substr(0, first), path.substr(first + 1, second - first - 1)};
}

template <typename T>
T LocalizedLoader::executeLocalization(std::function<T(const char*)> operation, T absent,
                                       const char* path) const {
    std::vector<std::string> parts = splitFirstTwoPathComponents(path);
    if (parts[0] == LOCALES_DIR_NAME && (parts.size() < 2 || !isValidLanguageTag(parts[1])))
        return absent;
    for (const std::string& tag : locales) {
        std::string candidate = std::string(LOCALES_PREFIX) + tag + "/" + path;
        T result = operation(candidate.c_str());
        if (result != absent) return result;
    }
    return operation(path);
}

template GInputStream* LocalizedLoader::executeLocalization<GInputStream*>(
    std::function<GInputStream*(const char*)>, GInputStream*, const char*) const;
template std::shared_ptr<ContentInfo> LocalizedLoader::executeLocalization<
    std::shared_ptr<ContentInfo>>(std::function<std::shared_ptr<ContentInfo>(const char*)>,
                                  std::shared_ptr<ContentInfo>, const char*) const;
template bool LocalizedLoader::executeLocalization<bool>(std::function<bool(const char*)>, bool,
                                                         const char*) const;

namespace content {

std::string UserAgentLocaleDeriver::getCurrentLocale() {
    const char* locale = uloc_getDefault();
    int32_t capacity = static_cast<int32_t>(std::strlen(locale)) + 20;
    std::vector<char> buffer(static_cast<size_t>(capacity) + 1, '\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = uloc_toLanguageTag(locale, buffer.data(), capacity, true, &status);
    if (length > capacity) throw std::runtime_error("Language tag length exceeded buffer capacity");
    if (U_FAILURE(status)) {
        QWA_LOG_W("qwa_systemlocale_failed", "Failed to convert locale %s into language tag",
                  locale);
        return "";
    }
    std::string tag(buffer.data(), static_cast<size_t>(length));
    std::transform(tag.begin(), tag.end(), tag.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return tag;
}

std::vector<std::string> UserAgentLocaleDeriver::explodeLanguageTag(const std::string& tag) {
    if (tag.empty() || tag[0] == '*' || tag == "i" || tag.rfind("i-", 0) == 0 ||
        tag.find(' ') != std::string::npos)
        return {};
    std::string rest = tag;
    for (size_t at; (at = rest.find("-*")) != std::string::npos;) rest.erase(at, 2);
    std::vector<std::string> tags{rest};
    for (size_t cut; (cut = rest.rfind('-')) != std::string::npos;) {
        rest.erase(cut);
        tags.push_back(rest);
    }
    return tags;
}

}  // namespace content
}  // namespace quorin::qwa
