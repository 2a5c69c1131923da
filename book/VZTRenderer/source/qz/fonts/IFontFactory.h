// The factory through which font faces are made from files and streams. One shared factory
// serves the whole process; the font set-up installs it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qz/fonts/FontTraits.h"

namespace qz::fontaccess {

class IFont;
class FontStream;

class IFontFactory {
  public:
    virtual ~IFontFactory() = default;

    virtual void setDpi(float dpi) = 0;
    virtual int reservedQuery() = 0;
    // False when the factory refuses the option.
    virtual bool setRenderOption(bool option) = 0;
    virtual uint8_t getRenderMode() = 0;
    virtual std::shared_ptr<IFont> createFont(const std::string& familyName,
                                              const FontTraits& traits,
                                              const std::string& path) = 0;
    virtual std::shared_ptr<IFont> createFontFromStream(const std::string& familyName,
                                                        const FontTraits& traits,
                                                        std::shared_ptr<FontStream> stream) = 0;
    virtual std::shared_ptr<IFont> createPlatformFont(const std::string& familyName,
                                                      const FontTraits& traits,
                                                      const std::string& name, bool exact) = 0;
    // languageData is the first field of the text layout's language record; further is
    // passed through from the caller.
    virtual std::shared_ptr<IFont> createFallbackFont(const std::vector<uint32_t>& codePoints,
                                                      const FontTraits& traits, const void* further,
                                                      uint32_t languageData) = 0;
};

}  // namespace qz::fontaccess
