// The book's metadata object: the properties of its metadata fragment, answered first from
// the title category of the categorised metadata and then from the property list.
#pragma once

#include <memory>
#include <vector>

#include "qzds/StringTable.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/PropertyValue.h"

namespace qzsdk {

class IDigitalBook;
class IonWriter;

class IMetadata {
  public:
    virtual ~IMetadata() = default;
    // Each value is read from the title category of the categorised metadata first, then
    // from the metadata fragment's property. 1 without properties or book, 7 when unset,
    // 8 when the value is of another kind.
    virtual int getVersion(double& out) = 0;
    virtual int getTitle(qzds::ImmutableString& out) = 0;
    // Every text of the key in the title category, else the property's one text.
    virtual int getAuthors(std::vector<qzds::ImmutableString>& out) = 0;
    virtual int getISBN(qzds::ImmutableString& out) = 0;
    virtual int getCTID(qzds::ImmutableString& out) = 0;
    virtual int getISBN10(qzds::ImmutableString& out) = 0;
    virtual int getISBN13(qzds::ImmutableString& out) = 0;
    virtual int getMHID(qzds::ImmutableString& out) = 0;
    virtual int getLanguage(qzds::ImmutableString& out) = 0;
    virtual int getMime(qzds::ImmutableString& out) = 0;
    // Integer or float values (a float is truncated toward zero).
    virtual int getTargetWideDimension(int& out) = 0;
    virtual int getTargetNarrowDimension(int& out) = 0;
    virtual int getIssueDate(qzds::ImmutableString& out) = 0;
    virtual int isTTSEnabled(bool& out) = 0;
    // Symbol-valued settings: a symbol of the property list, or the text of the title
    // category's value as a book symbol.
    virtual int getBindingDirection(int& out) = 0;
    virtual int getOrientation(int& out) = 0;
    virtual int supportsPortrait(bool& out) = 0;
    virtual int supportsLandscape(bool& out) = 0;
    virtual int getDescription(qzds::ImmutableString& out) = 0;
    virtual int getHyphens(int& out) = 0;
    virtual int getPublisher(qzds::ImmutableString& out) = 0;
    virtual int getDateCreated(TimeStamp& out) = 0;
    // Resource ids: a symbol or symbol parameter.
    virtual int getCoverPage(int& out) = 0;
    virtual int getCoverImage(int& out) = 0;
    virtual int getIllustrators(std::vector<qzds::ImmutableString>& out) = 0;
    virtual int getCdeContentType(qzds::ImmutableString& out) = 0;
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

    int getVersion(double& out) override;
    int getTitle(qzds::ImmutableString& out) override;
    int getAuthors(std::vector<qzds::ImmutableString>& out) override;
    int getISBN(qzds::ImmutableString& out) override;
    int getCTID(qzds::ImmutableString& out) override;
    int getISBN10(qzds::ImmutableString& out) override;
    int getISBN13(qzds::ImmutableString& out) override;
    int getMHID(qzds::ImmutableString& out) override;
    int getLanguage(qzds::ImmutableString& out) override;
    int getMime(qzds::ImmutableString& out) override;
    int getTargetWideDimension(int& out) override;
    int getTargetNarrowDimension(int& out) override;
    int getIssueDate(qzds::ImmutableString& out) override;
    int isTTSEnabled(bool& out) override;
    int getBindingDirection(int& out) override;
    int getOrientation(int& out) override;
    int supportsPortrait(bool& out) override;
    int supportsLandscape(bool& out) override;
    int getDescription(qzds::ImmutableString& out) override;
    int getHyphens(int& out) override;
    int getPublisher(qzds::ImmutableString& out) override;
    int getDateCreated(TimeStamp& out) override;
    int getCoverPage(int& out) override;
    int getCoverImage(int& out) override;
    int getIllustrators(std::vector<qzds::ImmutableString>& out) override;
    int getCdeContentType(qzds::ImmutableString& out) override;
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
    int getBool(char const* key, PropertyName fallback, bool& out);
    int getStrings(char const* key, PropertyName fallback, std::vector<qzds::ImmutableString>& out);

    std::shared_ptr<__PropertyList> properties_;
    IDigitalBook* book_;
};

}  // namespace qzsdk
