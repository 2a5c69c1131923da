// Fuzz target: configuration documents through the parser and the localized element map.
#include <cstddef>
#include <cstdint>

#include "webappconfig/ConfigParser.h"

using namespace quorin::tamarelo::config;
using namespace quorin::tamarelo::util;

// Feeds the same bytes to a full parse and then to the localized map of "name" elements; a
// std::exception counts as a normal rejection, while another kind of failure ends the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Kept from run to run, while the parser is built anew for each input.
    static auto unicode = std::make_shared<UnicodeUtilICU>();
    TamareloConfigParser parser({"en", "fr"}, std::make_shared<XmlParserLibXml>(),
                                std::make_shared<IRIParserLibXmlICU>(),
                                std::make_shared<IDNConverterICU>(), unicode);
    const char* text = reinterpret_cast<const char*>(data);
    try {
        auto config = parser.parse(text, static_cast<unsigned>(size), nullptr, nullptr);
        if (config->getName().hasValue()) (void)config->getName().get().c_str();
    } catch (const std::exception&) {
    }
    // A try of its own, so input the parser rejects still reaches the map.
    try {
        quorin::qwa::config::LocalizedElementParser::getLocalizedElementMap(
            text, static_cast<unsigned>(size), "name", true);
    } catch (const std::exception&) {
    }
    return 0;
}
