// Integer rectangle arithmetic and its X11 geometry text form.
#include "PdfRect.h"

#include <algorithm>
#include <atomic>
#include <istream>
#include <ostream>

namespace PruvetPDF {

namespace {

// Raised by extendVertically and shared by all rectangles; atomic so that concurrent calls do not
// lose counts.
std::atomic<int> g_rectVerticalMisses{0};

// Overlap of [a, a + al) and [b, b + bl) over the length of the range both span.
double rangeOverlap(long a, long al, long b, long bl) {
    // For [0, 10) and [5, 20) the overlap runs from 5 to 10 and the span from 0 to 20, which gives
    // 5 / 20 = 0.25. Identical non-empty ranges give 1.
    long from = std::max(a, b);
    long to = std::min(a + al, b + bl);
    if (to <= from) return 0.0;
    long span = std::max(a + al, b + bl) - std::min(a, b);
    return span > 0 ? static_cast<double>(to - from) / static_cast<double>(span) : 0.0;
}

// The tolerance widens both ranges, so a gap of up to twice its value still counts as near. With
// tolerance 2, [0, 10) and [14, 24) are near because 14 - 2 <= 10 + 2; a start at 15 would not be.
// With tolerance 0, ranges that just touch are near.
bool rangesNear(long a, long al, long b, long bl, long tolerance) {
    return a - tolerance <= b + bl + tolerance && b - tolerance <= a + al + tolerance;
}

// A negative value brings its own minus sign, so only the plus has to be written: offsets 10 and
// -5 come out as +10-5.
void writeGeometryOffset(std::ostream& out, int value) {
    if (value >= 0) out << '+';
    out << value;
}

}  // namespace

void Rect::unite(const Rect& other) {
    // Empty rectangles are handled first because their position would otherwise stretch the box,
    // for example towards the origin for a default Rect.
    if (other.width == 0 || other.height == 0) return;
    if (width == 0 || height == 0) {
        *this = other;
        return;
    }
    int left = std::min(x, other.x);
    int top = std::min(y, other.y);
    int right = std::max(x + width, other.x + other.width);
    int bottom = std::max(y + height, other.y + other.height);
    *this = Rect(left, top, right - left, bottom - top);
}

double Rect::horizontalOverlap(const Rect& other) const {
    return rangeOverlap(x, width, other.x, other.width);
}

double Rect::verticalOverlap(const Rect& other) const {
    return rangeOverlap(y, height, other.y, other.height);
}

bool Rect::isHorizontallyNear(const Rect& other, int tolerance) const {
    return rangesNear(x, width, other.x, other.width, tolerance);
}

bool Rect::isVerticallyNear(const Rect& other, int tolerance) const {
    return rangesNear(y, height, other.y, other.height, tolerance);
}

// All four comparisons are strict, so a rectangle is not inside an equal one when dx and dy are 0;
// it takes a margin of at least 1 on both axes.
bool Rect::isInside(const Rect& other, int dx, int dy) const {
    long left = static_cast<long>(other.x) - dx;
    long right = static_cast<long>(other.x) + other.width + dx;
    long top = static_cast<long>(other.y) - dy;
    long bottom = static_cast<long>(other.y) + other.height + dy;
    return x > left && static_cast<long>(x) + width < right && y > top &&
           static_cast<long>(y) + height < bottom;
}

// A smaller x or a vertical gap decides at once, whatever the flag. Otherwise the flag admits a
// rectangle whose y differs by more than twice this height: with height 10, a distance of 25
// passes (20 < 25) and 20 does not.
bool Rect::isBefore(const Rect& other, bool flag) const {
    if (x < other.x || !isVerticallyNear(other, 0)) return true;
    if (!flag) return false;
    long distance = static_cast<long>(other.y) - y;
    if (distance < 0) distance = -distance;
    return 2L * height < distance;
}

void Rect::extendVertically(int top, int bottom) {
    // y moves first, because the height below is measured from the new y: y 10 and height 5 with
    // top 4 and bottom 30 become y 4 and height 26.
    y = std::min(y, top);
    height = std::max(height, bottom - y);
    if (!(y < bottom)) ++g_rectVerticalMisses;
}

int getRectVerticalMisses() {
    return g_rectVerticalMisses.load();
}

std::ostream& operator<<(std::ostream& out, const Rect& rect) {
    out << rect.width << 'x' << rect.height;
    if (rect.x != 0 && rect.y != 0) {
        writeGeometryOffset(out, rect.x);
        writeGeometryOffset(out, rect.y);
    }
    return out;
}

std::istream& operator>>(std::istream& in, Rect& rect) {
    char separator = 0;
    in >> rect.width;
    // Takes whichever single character stands between the numbers, without checking that it is an
    // x.
    in.get(separator);
    in >> rect.height;
    // Integer extraction accepts a sign, so +10-5 reads as 10 and -5. When the text ends after the
    // height, x and y keep their earlier values.
    if (in.peek() != std::istream::traits_type::eof()) in >> rect.x >> rect.y;
    return in;
}

}  // namespace PruvetPDF
