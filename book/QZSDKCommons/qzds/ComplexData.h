// Shared payloads of the complex data-structure values.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ion_timestamp.h"

namespace qzds {

class PropertyValue;
class IPropertyList;

class IComplexData {
  public:
    virtual ~IComplexData() = default;
    // 1 property map, 2 list, 3 blob, 4 string, 5 timestamp; 6 other complex data.
    virtual int getType() const = 0;
    virtual bool operator==(IComplexData const& other) const { return this == &other; }
    virtual bool operator!=(IComplexData const& other) const { return !(*this == other); }
};

class PropertyMapPropertyValue : public IComplexData {
  public:
    explicit PropertyMapPropertyValue(std::shared_ptr<IPropertyList> list)
        : list_(std::move(list)) {}
    int getType() const override { return 1; }
    std::shared_ptr<IPropertyList> const& list() const { return list_; }

  private:
    std::shared_ptr<IPropertyList> list_;
};

class PropertyVectorPropertyValue : public IComplexData {
  public:
    explicit PropertyVectorPropertyValue(std::vector<PropertyValue> const& values);
    ~PropertyVectorPropertyValue() override;
    int getType() const override { return 2; }
    std::vector<PropertyValue>& values() { return *values_; }
    std::vector<PropertyValue> const& values() const { return *values_; }

  private:
    std::unique_ptr<std::vector<PropertyValue>> values_;
};

// Bytes from the C heap, freed with the blob.
class BlobPropertyValue : public IComplexData {
  public:
    BlobPropertyValue(unsigned char* adopted, int length) : bytes_(adopted), length_(length) {}
    ~BlobPropertyValue() override;
    BlobPropertyValue(BlobPropertyValue const&) = delete;
    BlobPropertyValue& operator=(BlobPropertyValue const&) = delete;
    int getType() const override { return 3; }
    bool operator==(IComplexData const& other) const override;
    unsigned char const* bytes() const { return bytes_; }
    int length() const { return length_; }

  private:
    unsigned char* bytes_;
    int length_;
};

class StringPropertyValue : public IComplexData {
  public:
    explicit StringPropertyValue(std::string text) : text_(std::move(text)) {}
    int getType() const override { return 4; }
    bool operator==(IComplexData const& other) const override;
    std::string const& text() const { return text_; }

  private:
    std::string text_;
};

class TimeStampPropertyValue : public IComplexData {
  public:
    explicit TimeStampPropertyValue(std::shared_ptr<_ion_timestamp> record)
        : record_(std::move(record)) {}
    int getType() const override { return 5; }
    bool operator==(IComplexData const& other) const override;
    std::shared_ptr<_ion_timestamp> const& record() const { return record_; }

  private:
    std::shared_ptr<_ion_timestamp> record_;
};

// Timestamp records as the value layer builds and compares them.
class TimeStampRecord {
  public:
    // fraction: the 16 bytes of the decimal fraction of a second (null for zero).
    static std::shared_ptr<_ion_timestamp> create(std::uint16_t year, std::uint16_t month,
                                                  std::uint16_t day, std::uint16_t hours,
                                                  std::uint16_t minutes, std::uint16_t seconds,
                                                  std::uint8_t precision, std::int16_t offset,
                                                  unsigned char const* fraction);
    // Equal precision (offset bit included), then equal fields for each precision bit set:
    // year; month; day; hours, minutes and offset; seconds; the fraction's bytes.
    static bool equal(_ion_timestamp const& a, _ion_timestamp const& b);
};

}  // namespace qzds
