// A parser handler that records what reaches it, and a helper that runs a handler over the
// top value of a fragment the way a creator does.
#pragma once

#include <utility>
#include <vector>

#include "fragments/AbstractParserHandler.h"
#include "fragments/StreamParser.h"
#include "qzsdk/IDigitalBook.h"

namespace fragtest {

class RecordingHandler : public qzsdk::AbstractParserHandler {
  public:
    explicit RecordingHandler(qzsdk::IDigitalBook* book) : AbstractParserHandler(book) {}

    int setProperty(qzsdk::StreamParser&, qzsdk::SymbolID field,
                    qzsdk::PropertyValue const& value) override {
        values.emplace_back(field, value);
        return stopWith;
    }
    int finished(qzsdk::StreamParser&) override {
        ++finishedCalls;
        return 0;
    }

    // The value of the last call for the field; Unset when there was none.
    qzsdk::PropertyValue valueOf(qzsdk::SymbolID field) const {
        for (auto it = values.rbegin(); it != values.rend(); ++it) {
            if (it->first == field) return it->second;
        }
        return qzsdk::PropertyValue::Unset;
    }

    std::vector<std::pair<qzsdk::SymbolID, qzsdk::PropertyValue>> values;
    int finishedCalls = 0;
    int stopWith = 0;  // what setProperty answers
};

// `next`, then `parseContainer` with the handler: 0 or the first failure.
inline int parseTop(qzsdk::IDigitalBook* book, std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                    qzsdk::AbstractParserHandler& handler) {
    qzsdk::StreamParser parser(book, stream, false, nullptr);
    int result = parser.next();
    if (result != 0) return result;
    return parser.parseContainer(&handler);
}

}  // namespace fragtest
