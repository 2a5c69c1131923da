// Reads the content-features fragment: the format features a book uses, each named by a
// namespace and a key and optionally versioned.
#pragma once

#include <memory>

#include "fragments/AbstractParserHandler.h"
#include "model/ContentFeatures.h"
#include "model/Feature.h"
#include "qzio/SimpleStreams.h"

namespace qzsdk {

// The content-features struct: its `features` list.
class ContentFeaturesParserHandler : public AbstractParserHandler {
  public:
    ContentFeaturesParserHandler(IDigitalBook* book, IContentFeatures* features)
        : AbstractParserHandler(book), features_(features) {}
    int handleList(StreamParser& parser, SymbolID field) override;

  private:
    IContentFeatures* features_;
};

// The features: one struct each.
class FeatureListHandler : public AbstractParserHandler {
  public:
    FeatureListHandler(IDigitalBook* book, IContentFeatures* features)
        : AbstractParserHandler(book), features_(features) {}
    int handleStruct(StreamParser& parser, SymbolID field) override;

  private:
    IContentFeatures* features_;
};

// One feature: namespace, key and version information.
class FeatureHandler : public AbstractParserHandler {
  public:
    FeatureHandler(IDigitalBook* book, std::shared_ptr<Feature> feature)
        : AbstractParserHandler(book), feature_(std::move(feature)) {}
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;
    int handleStruct(StreamParser& parser, SymbolID field) override;

  private:
    std::shared_ptr<Feature> feature_;
};

class ContentFeaturesCreator : public AbstractCreator {
  public:
    explicit ContentFeaturesCreator(IDigitalBook* book) : AbstractCreator(book) {}
    // 0 with the new object, or 4 with `out` untouched.
    int create(std::shared_ptr<IContentFeatures>& out,
               std::shared_ptr<qzio::__ISimpleIStream> const& stream);
};

}  // namespace qzsdk
