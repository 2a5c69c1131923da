// Fuzzes the stored rule table reader and the rule interpreter: the input is split at the
// first NUL into a word and a rule text, and the whole input is also read as a rule table.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DisInflection.h"
#include "RulesCreator.h"
#include "qzio/InputStreams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    if (split != std::string::npos) {
        std::string base;
        QZDictionary::DisInflection::disInflect(input.substr(0, split), input.substr(split + 1),
                                                base);
    }
    auto stream = std::make_shared<qzio::__SimpleIStream_Buffer>(data, size, false);
    std::vector<QZDictionary::Rule> rules;
    QZDictionary::RulesCreator::createRules(stream, rules);
    for (const QZDictionary::Rule& rule : rules) {
        std::string base;
        QZDictionary::DisInflection::disInflect("inflected", rule.getRule(), base);
    }
    return 0;
}
