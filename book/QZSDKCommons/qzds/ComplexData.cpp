// Shared payloads of the complex data-structure values.
#include "qzds/ComplexData.h"

#include <cstdlib>
#include <cstring>

#include "qzds/PropertyValue.h"

namespace qzds {

// Gives the shared payloads their ownership and their comparison by content. Each operator== here
// accepts the same object at once, uses dynamic_cast to reject another payload class, and only
// then compares contents. Timestamp payloads pass their records on to TimeStampRecord::equal,
// which compares field by field under the precision mask.
PropertyVectorPropertyValue::PropertyVectorPropertyValue(std::vector<PropertyValue> const& values)
    : values_(std::make_unique<std::vector<PropertyValue>>(values)) {}

// Defined here because the header only declares PropertyValue, and destroying the vector needs the
// complete type.
PropertyVectorPropertyValue::~PropertyVectorPropertyValue() = default;

// The blob owns its buffer, which must therefore come from malloc or its relatives; a null buffer
// is fine.
BlobPropertyValue::~BlobPropertyValue() {
    std::free(bytes_);
}

bool BlobPropertyValue::operator==(IComplexData const& other) const {
    if (this == &other) return true;
    auto const* blob = dynamic_cast<BlobPropertyValue const*>(&other);
    if (blob == nullptr || blob->length_ != length_) return false;
    // An empty blob may hold a null pointer, so the bytes are not touched when the length is zero.
    return length_ <= 0 ||
           std::memcmp(bytes_, blob->bytes_, static_cast<std::size_t>(length_)) == 0;
}

bool StringPropertyValue::operator==(IComplexData const& other) const {
    if (this == &other) return true;
    auto const* string = dynamic_cast<StringPropertyValue const*>(&other);
    return string != nullptr && string->text_ == text_;
}

bool TimeStampPropertyValue::operator==(IComplexData const& other) const {
    if (this == &other) return true;
    auto const* stamp = dynamic_cast<TimeStampPropertyValue const*>(&other);
    if (stamp == nullptr) return false;
    // Also covers two null records, so the next check only has to catch the case of one null.
    if (stamp->record_ == record_) return true;
    if (stamp->record_ == nullptr || record_ == nullptr) return false;
    return TimeStampRecord::equal(*record_, *stamp->record_);
}

std::shared_ptr<_ion_timestamp> TimeStampRecord::create(std::uint16_t year, std::uint16_t month,
                                                        std::uint16_t day, std::uint16_t hours,
                                                        std::uint16_t minutes,
                                                        std::uint16_t seconds,
                                                        std::uint8_t precision, std::int16_t offset,
                                                        unsigned char const* fraction) {
    auto record = std::make_shared<_ion_timestamp>();
    // Must run before the fields are filled in, or it could overwrite them.
    _ion_timestamp_initialize(record.get());
    record->precision = precision;
    record->tz_offset = offset;
    record->year = year;
    record->month = month;
    record->day = day;
    record->hours = hours;
    record->minutes = minutes;
    record->seconds = seconds;
    static_assert(sizeof record->fraction == 16, "a decimal fraction is 16 bytes");
    // The fraction is copied as raw bytes, already in the record's own number format; with null,
    // the initialised fraction stays.
    if (fraction != nullptr) std::memcpy(&record->fraction, fraction, 16);
    return record;
}

bool TimeStampRecord::equal(_ion_timestamp const& a, _ion_timestamp const& b) {
    if (a.precision != b.precision) return false;
    std::uint8_t p = a.precision;
    if ((p & ION_TS_YEAR) && a.year != b.year) return false;
    if ((p & ION_TS_MONTH) && a.month != b.month) return false;
    if ((p & ION_TS_DAY) && a.day != b.day) return false;
    // Offsets are compared as stored, with no conversion to a common zone: 10:00 at offset 60 and
    // 09:00 at offset 0 are the same moment but not equal.
    if ((p & ION_TS_MIN) &&
        (a.hours != b.hours || a.minutes != b.minutes || a.tz_offset != b.tz_offset))
        return false;
    if ((p & ION_TS_SEC) && a.seconds != b.seconds) return false;
    // A byte comparison, so two different encodings of the same fraction count as unequal.
    if ((p & ION_TS_FRAC) && std::memcmp(&a.fraction, &b.fraction, sizeof a.fraction) != 0)
        return false;
    return true;
}

}  // namespace qzds
