// The shared payloads of complex property values.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "qzsdk/PropertyValue.h"

namespace qzsdk {

// The getType numbers in this header, 1 to 7, differ for each class; the content comparisons rely
// on that before they downcast, so a new payload needs a number of its own.
class PropertyListPropertyValue : public IComplexData {
  public:
    explicit PropertyListPropertyValue(std::shared_ptr<__PropertyList> list)
        : list_(std::move(list)) {}
    int getType() const override { return 1; }
    std::shared_ptr<__PropertyList> const& list() const { return list_; }

  private:
    // Shared ownership: the list lives at least as long as this payload, and changes made through
    // another holder are seen here.
    std::shared_ptr<__PropertyList> list_;
};

class CorePropertyListPropertyValue : public IComplexData {
  public:
    explicit CorePropertyListPropertyValue(std::shared_ptr<CorePropertyList> list)
        : list_(std::move(list)) {}
    int getType() const override { return 2; }
    std::shared_ptr<CorePropertyList> const& list() const { return list_; }

  private:
    std::shared_ptr<CorePropertyList> list_;
};

class PropertyVectorPropertyValue : public IComplexData {
  public:
    // Taken by value and moved on, so a caller that passes a temporary pays for no copy of the
    // elements.
    explicit PropertyVectorPropertyValue(std::vector<PropertyValue> values)
        : values_(std::move(values)) {}
    int getType() const override { return 3; }
    // A mutable reference into the payload: an edit is seen by everyone who holds this same
    // object.
    std::vector<PropertyValue>& values() { return values_; }

  private:
    std::vector<PropertyValue> values_;
};

// Owns its condition and deletes it.
class ConditionPropertyValue : public IComplexData {
  public:
    // The condition must come from new and must not be deleted by the caller afterwards; null is
    // allowed.
    explicit ConditionPropertyValue(ICondition* condition);
    ~ConditionPropertyValue() override;
    // A copy would hold the same pointer and delete the condition a second time.
    ConditionPropertyValue(ConditionPropertyValue const&) = delete;
    ConditionPropertyValue& operator=(ConditionPropertyValue const&) = delete;
    int getType() const override { return 4; }
    // Still owned by this object; the caller must not delete it or keep it longer.
    ICondition* condition() const { return condition_; }

  private:
    ICondition* condition_;
};

class TimestampPropertyValue : public IComplexData {
  public:
    explicit TimestampPropertyValue(TimeStamp const& timestamp) : timestamp_(timestamp) {}
    int getType() const override { return 5; }
    TimeStamp const& timestamp() const { return timestamp_; }

  private:
    TimeStamp timestamp_;
};

// Bytes in a buffer from the C heap, freed with the blob; compared by content.
class BlobPropertyValue : public IComplexData {
  public:
    // With copy set the bytes are copied; otherwise the malloc'd buffer is taken over.
    BlobPropertyValue(std::uint8_t* bytes, int length, bool copy);
    ~BlobPropertyValue() override;
    // A copy would free the same buffer twice.
    BlobPropertyValue(BlobPropertyValue const&) = delete;
    BlobPropertyValue& operator=(BlobPropertyValue const&) = delete;
    int getType() const override { return 6; }
    bool operator==(IComplexData const& other) const override;
    std::uint8_t const* bytes() const { return bytes_; }
    int length() const { return length_; }

  private:
    std::uint8_t* bytes_ = nullptr;
    // Never negative, and 0 whenever bytes_ is null.
    int length_ = 0;
};

// Text kept outside any string table; compared by content.
class StringPropertyValue : public IComplexData {
  public:
    StringPropertyValue(char const* text, int length);
    int getType() const override { return 7; }
    bool operator==(IComplexData const& other) const override;
    char const* cstring(int& length) const;
    std::string const& text() const { return text_; }

  private:
    std::string text_;
};

}  // namespace qzsdk
