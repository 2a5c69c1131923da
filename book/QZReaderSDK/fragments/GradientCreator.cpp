// Reads a `gradient` fragment: a named colour gradient with its stops.
#include "fragments/GradientCreator.h"

#include <cmath>

#include "fragments/StreamParser.h"

namespace qzsdk {

namespace {

constexpr double kChannelScale = 1.0 / 255.0;

// The colour word of an integer or float value. A float is truncated toward zero; one
// outside the 32-bit range (or not a number) gives 0 rather than an undefined conversion.
std::uint32_t colorWord(PropertyValue const& value) {
    if (!value.isFloat()) return value.getPayload();
    double number = std::trunc(static_cast<double>(value.asFloat()));
    if (!(number >= -2147483648.0 && number <= 4294967295.0)) return 0;
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(number));
}

double numberOf(PropertyValue const& value, double fallback) {
    if (!value.isNumber()) return fallback;
    return static_cast<double>(value.asFloat());
}

}  // namespace

int handler_GradientStruct::setProperty(StreamParser&, SymbolID field, PropertyValue const& value) {
    if (!value.isSymbol()) return 0;
    if (field == qzSymbol("gradient_type")) {
        definition_->gradientType = value.getPayload();
    } else if (field == qzSymbol("gradient_name")) {
        definition_->name = value.getPayload();
    }
    return 0;
}

int handler_GradientStruct::handleList(StreamParser& parser, SymbolID field) {
    if (field != qzSymbol("gradient_stops")) return 0;
    handler_GradientStopList stops(book_, &definition_);
    parser.parseContainer(&stops);  // a failing list keeps the stops read so far
    return 0;
}

int handler_GradientStruct::finished(StreamParser&) { return 0; }

int handler_GradientStopList::handleStruct(StreamParser& parser, SymbolID) {
    handler_GradientStopStruct reader(book_);
    parser.parseContainer(&reader);
    if (!reader.stop()) return 0;
    auto& stops = (*definition_)->stops;
    if (!stops.empty() && stops.back().offset > reader.stop()->offset) return 0;
    stops.push_back(*reader.stop());
    return 0;
}

int handler_GradientStopStruct::setProperty(StreamParser&, SymbolID field,
                                            PropertyValue const& value) {
    if (field == qzSymbol("gradient_stop")) {
        offset_ = numberOf(value, offset_);
    } else if (field == qzSymbol("fill_color")) {
        if (!value.isNumber()) return 0;
        color_ = colorWord(value);
        if ((color_ & 0xFF000000u) == 0) color_ |= 0xFF000000u;
    } else if (field == qzSymbol("fill_opacity")) {
        opacity_ = numberOf(value, opacity_);
    }
    return 0;
}

int handler_GradientStopStruct::finished(StreamParser&) {
    GradientStop stop;
    stop.offset = offset_;
    stop.opacity = opacity_;
    stop.red = static_cast<double>((color_ >> 16) & 0xFF) * kChannelScale;
    stop.green = static_cast<double>((color_ >> 8) & 0xFF) * kChannelScale;
    stop.blue = static_cast<double>(color_ & 0xFF) * kChannelScale;
    stop_ = stop;
    return 0;
}

int GradientCreator::createGradient(std::shared_ptr<__GradientDefinition>& out,
                                    std::shared_ptr<qzio::__ISimpleIStream> const& stream) {
    auto definition = std::make_shared<__GradientDefinition>();
    StreamParser parser(book_, stream, false, nullptr);
    handler_GradientStruct handler(book_, definition);
    if (parser.next() != 0 || parser.parseContainer(&handler) != 0) {
        parser.close();
        return 4;
    }
    out = std::move(definition);
    return 0;
}

}  // namespace qzsdk
