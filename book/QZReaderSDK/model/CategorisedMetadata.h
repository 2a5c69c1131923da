// Metadata of a book grouped by category: each category maps keys to one or more metadata
// entries, each with a value and a priority.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include "qzds/StringTable.h"
#include "qzsdk/PropertyValue.h"

namespace qzsdk {

class IDigitalBook;
class IonWriter;

// One metadata entry as read from a book.
struct __Metadatum {
    qzds::ImmutableString key;
    PropertyValue value;
    int refines = -1;
    int priority = -1;
    int id = -1;
};

class ICategorisedMetadatum {
  public:
    virtual ~ICategorisedMetadatum() = default;
    // Copies the value; 7 when it is unset.
    virtual int getValue(PropertyValue& out) const = 0;
    virtual int getPriority() const = 0;
    // Writes the entry as a struct: its key and value, and its refines, priority and id
    // where set. 20 on a writer failure.
    virtual int write(std::shared_ptr<IonWriter>& writer) const = 0;
};

class CategorisedMetadatum : public ICategorisedMetadatum {
  public:
    explicit CategorisedMetadatum(std::shared_ptr<__Metadatum> metadatum);

    int getValue(PropertyValue& out) const override;
    int getPriority() const override;
    int write(std::shared_ptr<IonWriter>& writer) const override;
    std::shared_ptr<__Metadatum> const& getMetadatum() const { return metadatum_; }

  private:
    std::shared_ptr<__Metadatum> metadatum_;
};

class ICategorisedMetadata {
  public:
    virtual ~ICategorisedMetadata() = default;
    // The category name; 1 when it has no text.
    virtual int getCategory(qzds::ImmutableString& out) const = 0;
    // Clears `out` and fills it with the entries of the key; 13 when there are none.
    virtual int getMetadata(char const* key,
                            std::vector<std::shared_ptr<ICategorisedMetadatum>>& out) const = 0;
    // Replaces every entry of the key; 19 for a protected key.
    virtual int setMetadata(char const* key,
                            std::vector<std::shared_ptr<ICategorisedMetadatum>> const& list) = 0;
    // Appends every distinct key once, in the order of their string ids.
    virtual int getKeys(std::vector<qzds::ImmutableString>& out) const = 0;
    virtual int setCategory(qzds::ImmutableString const& name) = 0;
    // Files the entry under the key by priority: a higher priority replaces the key's
    // entries, an equal one joins them, a lower one is dropped.
    virtual int addMetadatum(qzds::ImmutableString const& key,
                             std::shared_ptr<ICategorisedMetadatum> const& metadatum) = 0;
    // Writes nothing when the category holds no entries; otherwise a struct of its name and
    // its entries, by key and then in the order filed. 20 on a writer failure.
    virtual int write(std::shared_ptr<IonWriter>& writer) const = 0;
    virtual bool empty() const = 0;
};

class CategorisedMetadata : public ICategorisedMetadata {
  public:
    explicit CategorisedMetadata(IDigitalBook* book);

    int getCategory(qzds::ImmutableString& out) const override;
    int getMetadata(char const* key,
                    std::vector<std::shared_ptr<ICategorisedMetadatum>>& out) const override;
    int setMetadata(char const* key,
                    std::vector<std::shared_ptr<ICategorisedMetadatum>> const& list) override;
    int getKeys(std::vector<qzds::ImmutableString>& out) const override;
    int setCategory(qzds::ImmutableString const& name) override;
    int addMetadatum(qzds::ImmutableString const& key,
                     std::shared_ptr<ICategorisedMetadatum> const& metadatum) override;
    int write(std::shared_ptr<IonWriter>& writer) const override;
    bool empty() const override { return entries_.empty(); }

    // Number of entries under all keys.
    std::size_t size() const { return entries_.size(); }

  private:
    qzds::IStringTable* strings() const;
    // The string id of a key in the book's string table, added when `add`; 0 when none.
    qzstl::StringID keyId(char const* text, unsigned length, bool add) const;

    qzds::ImmutableString name_;
    std::multimap<qzstl::StringID, std::shared_ptr<ICategorisedMetadatum>> entries_;
    IDigitalBook* book_;
    std::set<qzstl::StringID> protectedKeys_;
};

// Categories of a book by the string id of their name.
using CategorisedMetadataMap =
    std::unordered_map<qzstl::StringID, std::shared_ptr<ICategorisedMetadata>>;

// Writes the `book_metadata` value: a struct whose `categorised_metadata` list holds each
// category in the given order (a category without entries writes nothing into the list).
// Nothing at all is written only for an empty list of categories. The first failing
// category's code is returned; 20 on a writer failure.
int writeCategorisedMetadata(std::shared_ptr<IonWriter>& writer,
                             std::vector<std::shared_ptr<ICategorisedMetadata>> const& categories);

}  // namespace qzsdk
