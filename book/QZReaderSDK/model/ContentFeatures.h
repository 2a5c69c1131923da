// The features a book's content needs (or a reader supports), grouped by namespace; the
// book keeps its own as the `content_features` fragment.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "model/Feature.h"
#include "model/VZTObject.h"

namespace qzsdk {

using FeatureList = std::vector<std::shared_ptr<IFeature>>;

class IContentFeatures : public virtual IVZTObject {
  public:
    // Appends the features of the namespace in order; 13 when there is none.
    virtual int getFeatures(qzds::ImmutableString const& nameSpace, FeatureList& out) = 0;
    virtual std::shared_ptr<IContentFeatures> duplicate() const { return nullptr; }
    // The first feature of the namespace with the key; 13 when none.
    virtual int getFeature(qzds::ImmutableString const& nameSpace, qzds::ImmutableString const& key,
                           std::shared_ptr<IFeature>& out) = 0;
    // 3 when a feature of the same namespace and key exists.
    virtual int addFeature(std::shared_ptr<IFeature> const& feature) = 0;
    // 13 when none matches.
    virtual int removeFeature(qzds::ImmutableString const& nameSpace,
                              qzds::ImmutableString const& key) = 0;
    virtual int getNamespaces(std::vector<qzds::ImmutableString>& out) const {
        (void)out;
        return 15;
    }
};

class ContentFeatures : public virtual IContentFeatures, public VZTObject {
  public:
    explicit ContentFeatures(IDigitalBook* book);
    ContentFeatures(ContentFeatures const& other);

    int getFeatures(qzds::ImmutableString const& nameSpace, FeatureList& out) override;
    std::shared_ptr<IContentFeatures> duplicate() const override;
    int getFeature(qzds::ImmutableString const& nameSpace, qzds::ImmutableString const& key,
                   std::shared_ptr<IFeature>& out) override;
    int addFeature(std::shared_ptr<IFeature> const& feature) override;
    int removeFeature(qzds::ImmutableString const& nameSpace,
                      qzds::ImmutableString const& key) override;
    int getNamespaces(std::vector<qzds::ImmutableString>& out) const override;

    SymbolID getObjectType() override;
    int getDependencies(VZTObjectInfoList& out) override;
    int setNewVztID() override;
    int serialize(std::shared_ptr<IonWriter>& writer, bool flag) override;
    int setProperty(PropertyName name, PropertyValue const& value) override;
    int getProperty(PropertyName name, PropertyValue& out) override;
    SymbolID getAuxiliaryDataId(PropertyName name) override;
    int setAuxiliaryData(PropertyName name, std::shared_ptr<IAuxiliaryData> const& data) override;
    int removeAuxiliaryData(PropertyName name) override;

    // Every feature in namespace order, then insertion order.
    FeatureList allFeatures() const;

  private:
    // The namespace's id in the book's string table; 0 when the table lacks it.
    unsigned namespaceId(qzds::ImmutableString const& nameSpace) const;

    mutable std::mutex mutex_;
    std::multimap<unsigned, std::shared_ptr<IFeature>> features_;
};

// True (unsupported) when a feature of the namespace in `required` has no supporting
// feature in `supported`; false when either set is absent.
bool areFeaturesSupported(std::shared_ptr<IContentFeatures> const& required,
                          std::shared_ptr<IContentFeatures> const& supported,
                          qzds::ImmutableString const& nameSpace);
bool areFeaturesSupportedInNamespaces(std::shared_ptr<IContentFeatures> const& required,
                                      std::shared_ptr<IContentFeatures> const& supported,
                                      std::vector<qzds::ImmutableString> const& namespaces);

}  // namespace qzsdk
