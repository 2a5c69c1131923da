// The value shapes that layout settings are made of: units, margin selectors, an optional
// integer and an optional measure (a value with its unit).
#pragma once

#include <cstdint>

namespace qz {

struct SettingUnit {
    enum en : int32_t {
        Pixels = 0,
        Points = 1,
        FontRelative = 2,      // em: the font size
        RootFontRelative = 3,  // rem: the document's font size
        PercentWidth = 4,
        PercentHeight = 5,
    };
};

struct Margin {
    enum en : int32_t {
        // The effective margins: the sum of both parts of a side.
        Left = 0,
        Right = 1,
        Top = 2,
        Bottom = 3,
        // The first part of each side.
        LeftFirst = 4,
        RightFirst = 5,
        TopFirst = 6,
        BottomFirst = 7,
        // The second part of each side.
        LeftSecond = 8,
        RightSecond = 9,
        TopSecond = 10,
        BottomSecond = 11,
    };
};

struct OptionalInteger {
    bool set = false;
    int32_t value = 0;

    void assign(int32_t v) {
        set = true;
        value = v;
    }
    bool operator==(const OptionalInteger& o) const {
        return set == o.set && (!set || value == o.value);
    }
};

template <typename T>
struct OptionalMeasure {
    bool set = false;
    SettingUnit::en unit = SettingUnit::Pixels;
    T value = 0;

    // True when something changed.
    bool assign(T v, SettingUnit::en u) {
        if (set && unit == u && value == v) return false;
        set = true;
        unit = u;
        value = v;
        return true;
    }
    void clear() { *this = OptionalMeasure{}; }
    bool operator==(const OptionalMeasure& o) const {
        return set == o.set && (!set || (unit == o.unit && value == o.value));
    }
};

using Measure = OptionalMeasure<double>;
using FloatMeasure = OptionalMeasure<float>;

}  // namespace qz
