// Localized content lookup: locale folders of the user agent's languages before the plain
// path, the language-tag check of locale folder names and the user agent's language tags.
#pragma once

#include <regex.h>

#include <functional>
#include <string>
#include <vector>

#include "webappcontent/ContentLoader.h"

namespace quorin::qwa {

class LanguageTagValidator : public tamarelo::util::NotCopyable {
  public:
    virtual bool isValid(const char* tag) = 0;
    virtual ~LanguageTagValidator() = default;
};

class ObsLanguageTagValidator : public LanguageTagValidator {
  public:
    static const char* const REGEX_PATTERN;
    ObsLanguageTagValidator();
    ~ObsLanguageTagValidator() override;
    bool isValid(const char* tag) override;

  private:
    regex_t regex;
};

class LocalizedLoader : public ContentLoaderDecorator {
  public:
    static const char* const LOCALES_DIR_NAME;
    static const char* const LOCALES_PREFIX;

    LocalizedLoader(std::shared_ptr<ContentLoader> source,
                    std::shared_ptr<LanguageTagValidator> validator,
                    const std::vector<std::string>& locales);
    explicit LocalizedLoader(std::shared_ptr<ContentLoader> source);

    GInputStream* get(const char* path) override;
    std::shared_ptr<ContentInfo> getInfo(const char* path) const override;
    bool exists(const char* path) const override;

    bool isValidLanguageTag(const std::string& tag) const;
    static std::vector<std::string> splitFirstTwoPathComponents(const std::string& path);
    template <typename T>
    T executeLocalization(std::function<T(const char*)> operation, T absent,
                          const char* path) const;

    const std::vector<std::string>& getLocales() const { return locales; }

  private:
    std::shared_ptr<LanguageTagValidator> validator;
    std::vector<std::string> locales;
};

namespace content {

class UserAgentLocaleDeriver {
  public:
    // The default locale's language tag in lower case; empty when it cannot be converted.
    static std::string getCurrentLocale();
    // The tag and its shorter prefixes, longest first.
    static std::vector<std::string> explodeLanguageTag(const std::string& tag);
};

}  // namespace content
}  // namespace quorin::qwa
