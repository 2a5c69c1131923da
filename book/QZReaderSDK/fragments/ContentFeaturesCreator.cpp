// Reads the content-features fragment: the format features a book uses, each named by a
// namespace and a key and optionally versioned.
#include "fragments/ContentFeaturesCreator.h"

#include "fragments/StreamParser.h"
#include "fragments/VersionInfoReader.h"
#include "model/VersionInfo.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ResultCodes.h"

namespace qzsdk {

namespace {}  // namespace

int ContentFeaturesParserHandler::handleList(StreamParser& parser, SymbolID field) {
    if (field != qzSymbol("features")) return 0;
    FeatureListHandler handler(book_, features_);
    return parser.parseContainer(&handler);
}

int FeatureListHandler::handleStruct(StreamParser& parser, SymbolID /*field*/) {
    auto feature = std::make_shared<Feature>();
    FeatureHandler handler(book_, feature);
    int result = parser.parseContainer(&handler);
    // A feature whose namespace and key are already there is not added twice; that is no
    // reason to refuse the fragment.
    features_->addFeature(feature);
    return result;
}

int FeatureHandler::setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) {
    bool isNamespace = field == qzSymbol("namespace");
    if ((!isNamespace && field != qzSymbol("key")) || !value.isString()) return 0;
    qzds::ImmutableString text;
    int result = value.asString(parser.getStringTable(), text);
    if (result != 0) return result;
    if (isNamespace) {
        feature_->setNamespace(text);
    } else {
        feature_->setKey(text);
    }
    return 0;
}

int FeatureHandler::handleStruct(StreamParser& parser, SymbolID field) {
    if (field != qzSymbol("version_info"))
        return AbstractParserHandler::handleStruct(parser, field);
    auto info = std::make_shared<VersionInfo>();
    VersionInfoStructHandler handler(book_, info.get(), qzSymbol("namespace"));
    int result = parser.parseContainer(&handler);
    if (result == 0) feature_->setVersionInfo(info);
    return result;
}

int ContentFeaturesCreator::create(std::shared_ptr<IContentFeatures>& out,
                                   std::shared_ptr<qzio::__ISimpleIStream> const& stream) {
    auto features = std::make_shared<ContentFeatures>(book_);
    StreamParser parser(book_, stream, false, nullptr);
    ContentFeaturesParserHandler handler(book_, features.get());
    if (parser.next() != 0 || parser.parseContainer(&handler) != 0) {
        parser.close();
        return result::kBadData;
    }
    out = features;
    return 0;
}

}  // namespace qzsdk
