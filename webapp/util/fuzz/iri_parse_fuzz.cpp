// Fuzz target: IRI parsing, IDN conversion and URI comparison of outside texts.
#include <cstddef>
#include <cstdint>
#include <string>

#include "webapputil/Iri.h"
#include "webapputil/UriUtil.h"

using namespace quorin::tamarelo::util;
using namespace quorin::qwa::util;

// libsoup interns every URI scheme it has not met before, and GLib's table of interned strings
// drops its old array each time it grows (by design: lookups take no lock). Thousands of
// mutated schemes grow it a few times in a run. Its first array is made by GLib's load-time
// constructor (under _dl_init), the later ones by GLib's internal quark_new, which the
// symbolizer names after the exported function before it. GLib is built without frame
// pointers, so the slow unwinder is needed to reach either frame.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:g_intern_static_string\nleak:_dl_init\n";
}
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}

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
