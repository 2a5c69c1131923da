// Fuzz target: IRI parsing, IDN conversion and URI comparison of outside texts.
#include <cstddef>
#include <cstdint>
#include <string>

#include "webapputil/Iri.h"
#include "webapputil/UriUtil.h"

using namespace quorin::tamarelo::util;
using namespace quorin::qwa::util;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.c_str();  // the calls take C texts
    size_t half = text.size() / 2;
    std::string lhs = text.substr(0, half), rhs = text.substr(half);
    Option<IRI> iri;
    IRIParserLibXmlICU().tryParse(text.c_str(), iri);
    std::string ascii;
    IDNConverterICU().tryConvertToASCII(text.c_str(), ascii);
    uri::compareDocument(lhs.c_str(), rhs.c_str());
    uri::removeDotSegments(text.c_str());
    UriMunger().reverseHost(text.c_str());
    std::string name;
    FeatureURIUtil::extractFeatureNameFromURI(text.c_str(), name, false);
    return 0;
}
