// Free metadata of one section: title, kicker, author, flags. Values the fragment does not
// hold are looked up in the section's auxiliary data.
#pragma once

#include <memory>
#include <string>

#include "qzds/StringTable.h"
#include "qzsdk/PropertyValue.h"
#include "qzsdk/SymbolIDs.h"

namespace qzsdk {

class IDigitalBook;
class IAuxiliaryData;
class __PropertyList;

class ISectionMetadata {
  public:
    virtual ~ISectionMetadata() = default;
    // String getters: 0 with the text; 7 when the value is nowhere; 8 for a value that is
    // not a string. Bool getters: 0 with the flag; 7 when the value is nowhere.
    virtual int getSectionTitle(qzds::ImmutableString& out) = 0;
    virtual int getMime(qzds::ImmutableString& out) = 0;
    virtual int getSectionKicker(qzds::ImmutableString& out) = 0;
    virtual int getSectionDescription(qzds::ImmutableString& out) = 0;
    virtual int getSectionAuthor(qzds::ImmutableString& out) = 0;
    virtual int getSectionDateCreated(qzds::ImmutableString& out) = 0;
    virtual int getSectionTags(qzds::ImmutableString& out) = 0;
    virtual int isAdvertisement(bool& out) = 0;
    virtual int getSmoothScrolling(qzds::ImmutableString& out) = 0;
    virtual int isHiddenFromToc(bool& out) = 0;
    virtual int getSectionLayout(qzds::ImmutableString& out) = 0;
    virtual int hasAudio(bool& out) = 0;
    virtual int hasVideo(bool& out) = 0;
    virtual int hasSlideshow(bool& out) = 0;
    virtual unsigned getVersion() const = 0;
    virtual int getId(SymbolID& out) = 0;
    // The property of that name in the fragment only; 13 when absent, 1 without a list.
    virtual int getPropertyByName(char const* name, PropertyValue& out) = 0;
    virtual int lookupAuxiliaryValue(std::string const& key, PropertyValue& out) = 0;
};

class SectionMetadata : public ISectionMetadata {
  public:
    SectionMetadata(IDigitalBook* book, SymbolID id);

    int getSectionTitle(qzds::ImmutableString& out) override;
    int getMime(qzds::ImmutableString& out) override;
    int getSectionKicker(qzds::ImmutableString& out) override;
    int getSectionDescription(qzds::ImmutableString& out) override;
    int getSectionAuthor(qzds::ImmutableString& out) override;
    int getSectionDateCreated(qzds::ImmutableString& out) override;
    int getSectionTags(qzds::ImmutableString& out) override;
    int isAdvertisement(bool& out) override;
    int getSmoothScrolling(qzds::ImmutableString& out) override;
    int isHiddenFromToc(bool& out) override;
    int getSectionLayout(qzds::ImmutableString& out) override;
    int hasAudio(bool& out) override;
    int hasVideo(bool& out) override;
    int hasSlideshow(bool& out) override;
    unsigned getVersion() const override { return version_; }
    int getId(SymbolID& out) override;
    int getPropertyByName(char const* name, PropertyValue& out) override;
    int lookupAuxiliaryValue(std::string const& key, PropertyValue& out) override;

    void setVersion(unsigned version) { version_ = version; }
    // Replaces the property; dropped when the object has no property list.
    void setMetadataProperty(PropertyName name, PropertyValue const& value);
    std::shared_ptr<__PropertyList> const& getPropertyList() const { return properties_; }

  private:
    PropertyValue lookup(PropertyName name, bool withFallback);
    int stringValue(PropertyName name, qzds::ImmutableString& out, bool withFallback = true);
    int boolValue(PropertyName name, bool& out);

    IDigitalBook* book_;
    std::shared_ptr<__PropertyList> properties_;
    std::shared_ptr<IAuxiliaryData> auxiliaryData_;
    SymbolID id_;
    unsigned version_ = 0;
};

}  // namespace qzsdk
