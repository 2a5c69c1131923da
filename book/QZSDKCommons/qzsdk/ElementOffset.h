// Offsets inside a content element: none or raw bytes, a scalar count, a point in 16.16
// fixed point, or a complex value.
#pragma once

#include <cstdint>
#include <memory>

#include "qzds/PropertyValue.h"

namespace qzsdk {

// Holds a copy of one data-structure value.
class ComplexOffsetHolder {
  public:
    explicit ComplexOffsetHolder(qzds::PropertyValue const& value) : value_(value) {}
    qzds::PropertyValue const& data() const { return value_; }

  private:
    qzds::PropertyValue value_;
};

// A value is valid for a position when it is not a property map other than a position
// property list. The recursive test also looks into lists and position property lists.
bool isValidPositionValue(qzds::PropertyValue const& value, bool recursive);

class ElementOffset {
  public:
    enum Kind : int { Raw = 0, Scalar = 1, Point = 2, Complex = 3 };

    // 4 bytes inline (type 0), 8 bytes inline (type 1), a heap buffer (type 2) or a
    // complex holder (type 3). Copies are deep.
    class OffsetStorage {
      public:
        OffsetStorage() = default;
        OffsetStorage(std::uint8_t const* bytes, unsigned length);
        explicit OffsetStorage(std::uint32_t word);
        OffsetStorage(std::uint32_t word0, std::uint32_t word1);
        explicit OffsetStorage(qzds::PropertyValue const& value);
        OffsetStorage(OffsetStorage const& other);
        OffsetStorage& operator=(OffsetStorage const& other);
        ~OffsetStorage() = default;
        void swap(OffsetStorage& other) noexcept;

        int type() const { return type_; }
        unsigned size() const;
        std::uint8_t const* data() const;
        ComplexOffsetHolder const* complex() const { return complex_.get(); }

      private:
        int type_ = 0;
        std::uint32_t words_[2] = {0, 0};
        std::unique_ptr<std::uint8_t[]> buffer_;
        unsigned length_ = 0;
        std::unique_ptr<ComplexOffsetHolder> complex_;
    };

    ElementOffset() : kind_(Scalar), storage_(0u) {}
    ElementOffset(double x, double y);
    ElementOffset(Kind kind, OffsetStorage storage) : kind_(kind), storage_(std::move(storage)) {}
    static ElementOffset scalar(std::uint32_t value) { return {Scalar, OffsetStorage(value)}; }

    void swap(ElementOffset& other) noexcept;

    Kind kind() const { return kind_; }
    OffsetStorage const& storage() const { return storage_; }
    std::uint32_t value() const;
    bool asPoint(double& x, double& y) const;
    bool isValidLength() const;
    bool liesWithin(ElementOffset const& start, ElementOffset const& length) const;
    bool mergeRanges(ElementOffset& start1, ElementOffset& length1, ElementOffset const& start2,
                     ElementOffset const& length2) const;
    bool operator<(ElementOffset const& other) const;
    bool operator==(ElementOffset const& other) const;
    bool operator!=(ElementOffset const& other) const { return !(*this == other); }

    // A number gives a scalar offset (floats truncated); any other value a complex offset,
    // refused with 0x81000001 when validate is set and the value is not valid.
    static int createComplexElementOffset(ElementOffset& out, qzds::PropertyValue value,
                                          bool validate);

  private:
    bool hasData() const { return storage_.data() != nullptr; }
    bool comparableWith(ElementOffset const& other) const;
    bool words(std::uint32_t& x, std::uint32_t& y) const;

    Kind kind_;
    OffsetStorage storage_;
};

// (major - 1) * 16 + minor.
std::uint16_t versionPairToInt(std::pair<std::uint16_t, std::uint8_t> version);

}  // namespace qzsdk
