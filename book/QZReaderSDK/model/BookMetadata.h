// The book's metadata object: the properties of its metadata fragment, answered first from
// the title category of the categorised metadata and then from the property list.
#pragma once

#include <memory>

#include "qzds/StringTable.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/PropertyValue.h"

namespace qzsdk {

class IDigitalBook;
class IonWriter;

class IMetadata {
  public:
    virtual ~IMetadata() = default;
    virtual int getTitle(qzds::ImmutableString& out) = 0;
    virtual int getLanguage(qzds::ImmutableString& out) = 0;
    // The resource id of the cover image: a symbol or symbol parameter.
    virtual int getCoverImage(int& out) = 0;
    // Symbol-valued settings: a symbol of the property list, or the text of the title
    // category's value as a book symbol. 7 unset, 8 of another kind.
    virtual int getHyphens(int& out) = 0;
    virtual int getOrientation(int& out) = 0;
    // Integer or float values (a float is truncated toward zero); 7 unset, 8 another kind.
    virtual int getTargetWideDimension(int& out) = 0;
    virtual int getTargetNarrowDimension(int& out) = 0;
    // Without `fromCategorised` the name is read as a property of the list; with it, from
    // the title category. 7 when the value is unset.
    virtual int getMetadataValue(char const* name, PropertyValue& value, bool fromCategorised) = 0;
    // Writes the `metadata` value: the properties and the book's reading orders. 19 for a
    // reading order that is missing or cannot write itself, 20 on a writer failure.
    virtual int writeMetadata(std::shared_ptr<IonWriter>& writer) = 0;
};

class BookMetadata : public IMetadata {
  public:
    // The category consulted before the property list.
    static constexpr char kTitleCategory[] = "pruvet_title_metadata";

    BookMetadata(IDigitalBook* book, std::shared_ptr<__PropertyList> properties);

    int getTitle(qzds::ImmutableString& out) override;
    int getLanguage(qzds::ImmutableString& out) override;
    int getCoverImage(int& out) override;
    int getHyphens(int& out) override;
    int getOrientation(int& out) override;
    int getTargetWideDimension(int& out) override;
    int getTargetNarrowDimension(int& out) override;
    int getMetadataValue(char const* name, PropertyValue& value, bool fromCategorised) override;
    int writeMetadata(std::shared_ptr<IonWriter>& writer) override;

    std::shared_ptr<__PropertyList> const& getPropertyList() const { return properties_; }
    void setPropertyList(std::shared_ptr<__PropertyList> properties) {
        properties_ = std::move(properties);
    }
    IDigitalBook* getBook() const { return book_; }

  private:
    // The value of the key in the title category, else of the property; 7 when unset.
    int lookup(char const* key, PropertyName fallback, PropertyValue& out, bool& fromCategory);
    int getString(char const* key, PropertyName fallback, qzds::ImmutableString& out);
    int getSymbol(char const* key, PropertyName fallback, int& out);
    int getDimension(char const* key, PropertyName fallback, int& out);

    std::shared_ptr<__PropertyList> properties_;
    IDigitalBook* book_;
};

}  // namespace qzsdk
