// The tables of the East Asian justifiers: the class of every code point, the punctuation
// alignment of brackets and stops, the per-language overrides, the class-pair matrices and pair
// tables of body and annotation text, and the glue records they point to.
#include "qz/render/text/EastAsianJustifier.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <initializer_list>
#include <iterator>
#include <map>
#include <vector>

#include "qz/fonts/Font.h"
#include "qz/render/text/TextLayoutUtils.h"

namespace qz {

namespace {

// Marks the last entry in use of each list in kGlue; the entries behind it are zero filler.
// Amounts in a record's first list are zero or negative and never larger in size than its leading
// number (record 5 has 0.5 and -0.5), while amounts in the second list are zero or positive. A new
// record must close both lists with this value.
constexpr float kOpen = FLT_MAX;

// Glue records in ems of the caller's font size; index 0 stands for no glue.
constexpr GlueSpec kGlue[26] = {
    {0,
     {{kOpen, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
     {{kOpen, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
     0},  // 0
    {0,
     {{kOpen, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
     {{2, 0}, {1, 0.125f}, {kOpen, 1}, {0, 0}, {0, 0}},
     0},  // 1
    {0,
     {{kOpen, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
     {{3, 0}, {kOpen, 1}, {0, 0}, {0, 0}, {0, 0}},
     0},  // 2
    {0.5f,
     {{kOpen, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
     {{kOpen, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
     0},  // 3
    {0.5f,
     {{kOpen, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
     {{3, 0}, {kOpen, 1}, {0, 0}, {0, 0}, {0, 0}},
     0},  // 4
    {0.5f,
     {{4, 0}, {1, -0.5f}, {kOpen, 0}, {0, 0}, {0, 0}},
     {{3, 0}, {kOpen, 1}, {0, 0}, {0, 0}, {0, 0}},
     0},  // 5
    {0.5f,
     {{4, 0}, {1, -0.5f}, {kOpen, 0}, {0, 0}, {0, 0}},
     {{kOpen, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
     0},  // 6
    {0.5f,
     {{3, 0}, {1, -0.25f}, {kOpen, 0}, {0, 0}, {0, 0}},
     {{3, 0}, {kOpen, 1}, {0, 0}, {0, 0}, {0, 0}},
     0},  // 7
    {0.5f,
     {{3, 0}, {1, -0.25f}, {kOpen, 0}, {0, 0}, {0, 0}},
     {{kOpen, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
     0},  // 8
    {0.5f,
     {{1, 0}, {1, -0.5f}, {kOpen, 0}, {0, 0}, {0, 0}},
     {{kOpen, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
     1},  // 9
    {0.25f,
     {{kOpen, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
     {{kOpen, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
     0},  // 10
    {0.25f,
     {{2, 0}, {1, -0.25f}, {kOpen, 0}, {0, 0}, {0, 0}},
     {{kOpen, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
     0},  // 11
    {0.25f,
     {{3, 0}, {1, -0.25f}, {kOpen, 0}, {0, 0}, {0, 0}},
     {{kOpen, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
     0},  // 12
    {0.25f,
     {{3, 0}, {1, -0.25f}, {kOpen, 0}, {0, 0}, {0, 0}},
     {{3, 0}, {kOpen, 1}, {0, 0}, {0, 0}, {0, 0}},
     0},  // 13
    {0.25f,
     {{5, 0}, {1, -0.125f}, {kOpen, 0}, {0, 0}, {0, 0}},
     {{kOpen, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
     0},  // 14
    {0.25f,
     {{5, 0}, {1, -0.125f}, {kOpen, 0}, {0, 0}, {0, 0}},
     {{1, 0}, {1, 0.25f}, {1, 0}, {kOpen, 1}, {0, 0}},
     0},  // 15
    {0.25f,
     {{5, 0}, {1, -0.125f}, {kOpen, 0}, {0, 0}, {0, 0}},
     {{3, 0}, {kOpen, 1}, {0, 0}, {0, 0}, {0, 0}},
     0},  // 16
    {0.25f,
     {{kOpen, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
     {{1, 0}, {1, 0.25f}, {1, 0}, {kOpen, 1}, {0, 0}},
     0},  // 17
    {0.25f,
     {{kOpen, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
     {{3, 0}, {kOpen, 1}, {0, 0}, {0, 0}, {0, 0}},
     0},  // 18
    {0.075f,
     {{5, 0}, {1, -0.075f}, {kOpen, 0}, {0, 0}, {0, 0}},
     {{3, 0}, {kOpen, 1}, {0, 0}, {0, 0}, {0, 0}},
     0},  // 19
    {0,
     {{kOpen, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
     {{kOpen, 1}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
     0},  // 20
    {0.25f,
     {{kOpen, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
     {{kOpen, 1}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
     0},  // 21
    {0.5f,
     {{kOpen, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
     {{kOpen, 1}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
     0},  // 22
    {0,
     {{kOpen, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
     {{1, 1}, {kOpen, 0}, {0, 0}, {0, 0}, {0, 0}},
     0},  // 23
    {0,
     {{kOpen, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
     {{2, 0}, {1, 0.125f}, {0.875f, 0.875f}, {kOpen, 0}, {0, 0}},
     0},  // 24
    {1,
     {{1, -0.18f}, {kOpen, 0}, {0, 0}, {0, 0}, {0, 0}},
     {{1, 0.5f}, {2, 0}, {kOpen, 15}, {0, 0}, {0, 0}},
     0},  // 25
};

// Stands in a matrix cell that the rows alone cannot settle. Classes 20 to 27 share row 11 of the
// body matrix and row 6 of the annotation matrix, so where such a row meets itself
// getInterClassGlue must look at the classes themselves. It has to be replaced before the cell
// serves as an index.
constexpr int8_t kUndetermined = -1;

// Rows of the full matrix by class.
constexpr int8_t kFullRow[justify::kClassCount] = {
    0,  0,  0,  1,  2,  2,  2,  3,  3,  3,  4,  4,  4,  5,  6,  7,  8,  8,  9,
    10, 11, 11, 11, 11, 11, 11, 11, 11, 12, 12, 12, 13, 14, 15, 16, 16, 17, 17,
    18, 19, 20, 21, 22, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 31, 32};

// Rows of the annotation matrix by class.
constexpr int8_t kAnnotationRow[justify::kClassCount] = {
    9, 9, 9, 0, 1, 1, 1, 2, 2, 2, 5, 5, 5, 5, 4, 4, 3, 3, 3, 3, 6, 6, 6, 6, 6, 6, 6, 6,
    5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 7, 8, 5, 5, 5, 9, 9, 9, 0};

// Pair row of (previous row, next row) for body text.
constexpr int8_t kFullMatrix[33][33] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 0
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 1
    {0, 0, 0, 0, 0, 0, 23, 23, 0, 0, 0, 0, 0, 0, 0, 0, 0,
     0, 0, 0, 0, 0, 0, 0,  0,  0, 0, 0, 0, 0, 0, 0, 0},  // 2
    {0, 13, 3, 0, 6, 6, 23, 23, 0, 0, 0, 3, 6, 3, 3, 2, 3,
     2, 3,  0, 0, 3, 3, 3,  3,  6, 3, 3, 0, 3, 0, 3, 13},  // 3
    {0, 0, 9, 0, 0, 0, 23, 23, 0, 0, 0, 2, 0, 2, 2, 2, 2,
     2, 2, 0, 0, 2, 2, 2,  2,  0, 2, 2, 0, 2, 0, 2, 0},  // 4
    {0, 0, 9, 0, 0,  0, 23, 23, 0, 0,  0, 2, 0, 2, 2, 2, 2,
     2, 2, 0, 0, 19, 2, 19, 19, 0, 26, 2, 0, 2, 0, 2, 0},  // 5
    {0, 16, 17, 21, 21, 21, 25, 25, 21, 21, 21, 17, 21, 17, 17, 17, 17,
     2, 17, 21, 0,  17, 17, 17, 17, 21, 17, 17, 21, 17, 0,  17, 16},  // 6
    {0, 16, 17, 21, 21, 21, 25, 25, 21, 21, 21, 17, 21, 17, 17, 17, 17,
     2, 17, 21, 0,  17, 17, 17, 18, 21, 17, 17, 21, 17, 0,  17, 16},  // 7
    {0, 15, 5, 0, 8, 8, 11, 11, 0, 0, 0, 5, 8, 5, 5, 5, 5,
     2, 5,  0, 0, 5, 5, 5,  5,  8, 5, 5, 8, 5, 0, 5, 15},  // 8
    {0, 14, 4, 0, 7, 7, 11, 11, 0, 0, 0, 4, 7, 4, 4, 4, 4,
     2, 4,  0, 0, 4, 4, 4,  4,  7, 4, 4, 7, 4, 0, 4, 14},  // 9
    {0, 14, 4, 0, 7, 7, 12, 11, 0, 0, 0, 4, 7, 4, 4, 4, 4,
     2, 4,  0, 0, 4, 4, 4,  4,  7, 4, 4, 7, 4, 0, 4, 14},  // 10
    {0, 0, 9, 0, 0, 0, 23, 23, 0, 0, 0, kUndetermined, 1, 1, 1, 2, 1, 0, 1, 0, 0, 1,
     1, 2, 2, 0, 1, 1, 0,  1,  0, 1, 0},  // 11
    {0, 0, 9, 0, 0,  0, 23, 23, 0, 0,  0, 2, 1, 1, 1, 2, 1,
     0, 1, 0, 0, 19, 1, 19, 19, 0, 26, 1, 0, 1, 0, 1, 0},  // 12
    {0, 0, 10, 0, 0, 0, 23, 23, 0, 0, 0, 1, 1, 1, 1, 0, 1,
     0, 1, 0,  0, 1, 1, 0,  1,  0, 1, 1, 0, 1, 0, 1, 0},  // 13
    {0, 0, 9, 0, 0, 0, 23, 23, 0, 0, 0, 1, 1, 1, 1, 2, 1,
     0, 1, 0, 0, 1, 1, 1,  1,  0, 1, 1, 0, 1, 0, 1, 0},  // 14
    {0, 0, 2, 0, 0, 0, 23, 23, 0, 0, 0, 2, 0, 2, 2, 2, 2,
     0, 2, 0, 0, 2, 2, 2,  2,  0, 2, 2, 0, 2, 0, 2, 0},  // 15
    {0, 0, 9, 0, 0,  0, 23, 28, 0, 0,  0, 1, 1, 1, 1, 2, 1,
     0, 1, 0, 0, 19, 1, 19, 19, 0, 26, 1, 0, 1, 0, 1, 0},  // 16
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 17
    {0, 0, 9, 0, 0,  0, 23, 28, 0, 0,  0, 1, 1, 1, 1, 2, 1,
     0, 1, 0, 0, 19, 1, 19, 19, 0, 26, 1, 0, 1, 0, 1, 0},  // 18
    {0, 0, 9, 0, 0, 0, 23, 23, 0, 0, 0, 1, 1, 1, 1, 2, 1,
     0, 1, 0, 0, 1, 1, 1,  1,  0, 1, 1, 0, 1, 0, 1, 0},  // 19
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 20
    {0, 0,  9, 0, 0, 0,  23, 23, 0, 0, 0,  1, 24, 1, 1,  2, 24,
     0, 24, 0, 0, 0, 24, 1,  1,  0, 1, 19, 0, 24, 0, 24, 0},  // 21
    {0, 0, 9, 0, 0,  0, 23, 23, 0, 0,  0, 1, 1, 1, 1, 2, 1,
     0, 1, 0, 0, 19, 1, 19, 19, 0, 26, 1, 0, 1, 0, 1, 0},  // 22
    {0, 0,  9, 0, 0, 0,  23, 23, 0, 0, 0,  1, 24, 1, 0,  2, 24,
     0, 24, 0, 0, 1, 24, 0,  20, 0, 0, 19, 0, 24, 0, 24, 0},  // 23
    {0, 0,  9, 0, 0, 0,  23, 23, 0, 0, 0,  1, 24, 1, 1,  2, 24,
     0, 24, 0, 0, 1, 24, 19, 0,  0, 0, 19, 0, 24, 0, 24, 0},  // 24
    {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
     0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 25
    {0, 0,  9, 0, 0, 0,  23, 23, 0, 0, 0,  1, 27, 1, 1, 2, 27,
     0, 27, 0, 0, 1, 27, 0,  22, 0, 0, 27, 0, 27, 0, 0, 0},  // 26
    {0, 0, 0, 0, 0, 0, 23, 23, 0, 0, 0, 0, 0, 0, 0, 0, 0,
     0, 0, 0, 0, 0, 0, 0,  0,  0, 0, 0, 0, 0, 0, 0, 0},  // 27
    {0, 0, 9, 0, 0,  0, 23, 23, 0, 0,  0, 1, 1, 1, 1, 2, 1,
     0, 1, 0, 0, 24, 1, 24, 24, 0, 24, 1, 0, 1, 0, 1, 0},  // 28
    {0, 0, 9, 0, 0,  0, 23, 23, 0, 0,  0, 1, 1, 1, 1, 2, 1,
     0, 1, 0, 0, 19, 1, 19, 19, 0, 26, 1, 0, 1, 0, 1, 0},  // 29
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 30
    {0, 0, 9, 0, 0,  0, 23, 28, 0, 0, 0, 1, 1, 1, 1, 2, 1,
     0, 1, 0, 0, 19, 1, 19, 19, 0, 0, 1, 0, 1, 0, 1, 0},  // 31
    {0, 0, 29, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
     0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 32
};

// Glue after the previous and before the next character, by pair row and kind 3 to 8.
struct GluePair {
    // An index into kGlue for the space behind the previous character; 0 becomes a null pointer in
    // glueRecord.
    int8_t after;
    // The same for the space in front of the next character. Both sides can be set at once, as in
    // {5, 2}.
    int8_t before;
};
// The first index is a cell of kFullMatrix, the second is the kind minus 3. The columns go in
// twos, as the get methods hand out the kinds: Simplified Chinese, Traditional Chinese, Japanese.
// Row 4 shows why they are separate: the Traditional columns hold {2, 2}, whose records have no
// leading width, where the others hold {5, 2} with half an em after the previous character.
constexpr GluePair kFullPairs[30][6] = {
    {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},          // 0
    {{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}},          // 1
    {{2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}},          // 2
    {{5, 2}, {5, 2}, {5, 2}, {5, 2}, {5, 2}, {5, 2}},          // 3
    {{5, 2}, {5, 2}, {2, 2}, {2, 2}, {5, 2}, {5, 2}},          // 4
    {{4, 2}, {4, 2}, {2, 2}, {2, 2}, {4, 2}, {4, 2}},          // 5
    {{6, 0}, {6, 0}, {6, 0}, {6, 0}, {6, 0}, {6, 0}},          // 6
    {{6, 0}, {6, 0}, {0, 0}, {0, 0}, {6, 0}, {6, 0}},          // 7
    {{3, 0}, {3, 0}, {0, 0}, {0, 0}, {3, 0}, {3, 0}},          // 8
    {{2, 5}, {2, 5}, {2, 5}, {2, 5}, {2, 5}, {2, 5}},          // 9
    {{0, 6}, {0, 6}, {0, 6}, {0, 6}, {0, 6}, {0, 6}},          // 10
    {{6, 10}, {6, 10}, {0, 0}, {0, 0}, {6, 10}, {6, 10}},      // 11
    {{6, 10}, {6, 10}, {0, 0}, {0, 0}, {6, 10}, {6, 10}},      // 12
    {{9, 0}, {0, 0}, {9, 0}, {0, 0}, {9, 0}, {0, 0}},          // 13
    {{9, 0}, {0, 0}, {0, 0}, {0, 0}, {9, 0}, {0, 0}},          // 14
    {{9, 0}, {0, 0}, {0, 0}, {0, 0}, {9, 0}, {0, 0}},          // 15
    {{11, 0}, {11, 0}, {0, 0}, {0, 0}, {11, 0}, {11, 0}},      // 16
    {{13, 2}, {13, 2}, {2, 2}, {2, 2}, {13, 2}, {13, 2}},      // 17
    {{16, 2}, {16, 2}, {2, 2}, {2, 2}, {16, 2}, {16, 2}},      // 18
    {{15, 2}, {15, 2}, {15, 2}, {15, 2}, {15, 2}, {15, 2}},    // 19
    {{18, 2}, {18, 2}, {18, 2}, {18, 2}, {18, 2}, {18, 2}},    // 20
    {{12, 0}, {12, 0}, {0, 0}, {0, 0}, {12, 0}, {12, 0}},      // 21
    {{14, 0}, {14, 0}, {14, 0}, {14, 0}, {14, 0}, {14, 0}},    // 22
    {{0, 12}, {0, 12}, {0, 0}, {0, 0}, {0, 12}, {0, 12}},      // 23
    {{2, 15}, {2, 15}, {2, 15}, {2, 15}, {2, 15}, {2, 15}},    // 24
    {{12, 12}, {12, 12}, {0, 0}, {0, 0}, {12, 12}, {12, 12}},  // 25
    {{19, 2}, {19, 2}, {19, 2}, {19, 2}, {15, 2}, {15, 2}},    // 26
    {{2, 19}, {2, 19}, {2, 19}, {2, 19}, {2, 15}, {2, 15}},    // 27
    {{2, 13}, {2, 13}, {2, 2}, {2, 2}, {0, 12}, {0, 12}},      // 28
    {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 3}, {0, 0}},          // 29
};

// Pair row of (previous row, next row) for annotation text.
constexpr int8_t kAnnotationMatrix[10][10] = {
    {9, 7, 7, 7, 10, 7, 7, 7, 7, 7},             // 0
    {8, 0, 0, 0, 4, 0, 0, 0, 0, 0},              // 1
    {8, 6, 0, 3, 4, 3, 3, 3, 3, 3},              // 2
    {8, 6, 0, 3, 4, 3, 3, 3, 3, 3},              // 3
    {11, 2, 2, 2, 6, 2, 2, 2, 2, 2},             // 4
    {8, 5, 0, 1, 4, 1, 1, 1, 1, 1},              // 5
    {8, 5, 0, 1, 4, 1, kUndetermined, 1, 1, 1},  // 6
    {8, 5, 0, 1, 4, 1, 1, 1, 1, 1},              // 7
    {8, 5, 0, 1, 4, 1, 1, 1, 0, 1},              // 8
    {8, 5, 0, 1, 4, 1, 1, 1, 1, 1},              // 9
};

// Glue pairs by pair row and kind 9 to 11.
constexpr GluePair kAnnotationPairs[12][3] = {
    {{0, 0}, {0, 0}, {0, 0}},        // 0
    {{20, 20}, {20, 20}, {20, 20}},  // 1
    {{21, 20}, {21, 20}, {21, 20}},  // 2
    {{22, 20}, {22, 20}, {22, 20}},  // 3
    {{20, 21}, {20, 21}, {20, 21}},  // 4
    {{20, 22}, {20, 22}, {20, 22}},  // 5
    {{21, 21}, {21, 21}, {21, 21}},  // 6
    {{0, 0}, {23, 0}, {20, 0}},      // 7
    {{0, 0}, {0, 23}, {0, 20}},      // 8
    {{0, 0}, {23, 23}, {20, 20}},    // 9
    {{0, 21}, {23, 21}, {20, 21}},   // 10
    {{21, 0}, {21, 23}, {21, 20}},   // 11
};

static_assert(sizeof(kFullRow) == justify::kClassCount &&
                  sizeof(kAnnotationRow) == justify::kClassCount,
              "one row per class");

// One range of the class table: code points from `start` up to the next range's start.
struct ClassRange {
    uint32_t start;
    // Serves as an index into kFullRow and kAnnotationRow, so it must stay below kClassCount.
    uint8_t cls;
    bool upright;          // the class holds for upright glyphs too (else they are class 38)
    bool scriptDependent;  // inside a run the class holds only in Han or Japanese text
};

// Code points of a class, painted over the default (Western) in this order, so that later
// lines override earlier ones.
struct ClassSpan {
    uint32_t first;
    // Inclusive, which is why buildClassTable cuts at last + 1.
    uint32_t last;
    uint8_t cls;
};

// The order is part of the data. U+30FB lies inside the kana span 0x30A1 to 0x30FF and first
// becomes class 35, then its own line further down makes it 15. Put the kana line after it and the
// middle dot would be treated as a letter. A new exception therefore belongs below the wider span
// it cuts into.
constexpr ClassSpan kClassSpans[] = {
    // Ideographs and other upright characters.
    {0x02EA, 0x02EB, 38},
    {0x1100, 0x11FF, 38},
    {0x203B, 0x203B, 38},
    {0x2065, 0x2065, 38},
    {0x2100, 0x2101, 38},
    {0x2104, 0x2108, 38},
    {0x210F, 0x210F, 38},
    {0x2114, 0x2114, 38},
    {0x2117, 0x2117, 38},
    {0x211E, 0x2123, 38},
    {0x2125, 0x2125, 38},
    {0x2127, 0x2127, 38},
    {0x2129, 0x2129, 38},
    {0x212E, 0x212E, 38},
    {0x2135, 0x213F, 38},
    {0x2145, 0x214A, 38},
    {0x214C, 0x214D, 38},
    {0x214F, 0x2189, 38},
    {0x218C, 0x2328, 38},
    {0x232B, 0x2422, 38},
    {0x2424, 0x24FF, 38},
    {0x25A0, 0x2767, 38},
    {0x2776, 0x27FF, 38},
    {0x2900, 0x2BFF, 38},
    {0x2E80, 0x2FFF, 38},
    {0x3003, 0x3004, 38},
    {0x3006, 0x3007, 38},
    {0x3012, 0x3013, 38},
    {0x3020, 0x3032, 38},
    {0x3036, 0x303A, 38},
    {0x303C, 0x303F, 38},
    {0x3100, 0x31EF, 38},
    {0x3200, 0x3302, 38},
    {0x3304, 0x3370, 38},
    {0x337B, 0x337F, 38},
    {0x33E0, 0xA4CF, 38},
    {0xA960, 0xA97F, 38},
    {0xAC00, 0xD7FF, 38},
    {0xE000, 0xFAFF, 38},
    {0xFE10, 0xFE16, 38},
    {0xFE19, 0xFE1F, 38},
    {0xFE33, 0xFE34, 38},
    {0xFE45, 0xFE46, 38},
    {0xFE50, 0xFE6F, 38},
    {0xFF02, 0xFF02, 38},
    {0xFF06, 0xFF07, 38},
    {0xFF0A, 0xFF0B, 38},
    {0xFF0D, 0xFF0D, 38},
    {0xFF0F, 0xFF19, 38},
    {0xFF1C, 0xFF1E, 38},
    {0xFF20, 0xFF3A, 38},
    {0xFF3C, 0xFF3C, 38},
    {0xFF3E, 0xFF5A, 38},
    {0xFF5C, 0xFF5C, 38},
    {0xFF5E, 0xFF5E, 38},
    {0xFFE2, 0xFFE4, 38},
    {0xFFE6, 0xFFE7, 38},
    {0xFFF0, 0xFFF8, 38},
    {0xFFFD, 0xFFFD, 38},
    {0x11A00, 0x11AAF, 38},
    {0x16FE0, 0x18AFF, 38},
    {0x1B170, 0x1B2FF, 38},
    {0x1D2E0, 0x1D2FF, 38},
    {0x1F000, 0x1FA6F, 38},
    {0x20000, 0x2FFFD, 38},
    {0x30000, 0x3FFFD, 38},
    {0xF0000, 0xFFFFD, 38},
    {0x100000, 0x10FFFD, 38},
    // Kana; small kana, iteration and other marks are painted over them below.
    {0x3040, 0x309F, 34},
    {0x1B001, 0x1B12F, 34},
    {0x30A1, 0x30FF, 35},
    {0x1B000, 0x1B000, 35},
    // Format and control characters.
    {0x0000, 0x0008, 0},
    {0x000B, 0x000C, 0},
    {0x000E, 0x001F, 0},
    {0x0080, 0x0084, 0},
    {0x0086, 0x009F, 0},
    {0x00AD, 0x00AD, 0},
    {0x200D, 0x200F, 0},
    {0x202A, 0x202E, 0},
    {0x2060, 0x2064, 0},
    {0x2066, 0x206F, 0},
    {0xFEFF, 0xFEFF, 0},
    {0xFFFE, 0xFFFF, 0},
    {0x2FFFE, 0x2FFFF, 0},
    {0x3FFFE, 0x3FFFF, 0},
    {0xFFFFE, 0xFFFFF, 0},
    {0x10FFFE, 0x10FFFF, 0},
    // Zero-width break opportunities, tab, line breaks.
    {0x200B, 0x200C, 1},
    {0xFFF9, 0xFFFB, 1},
    {0x0009, 0x0009, 2},
    {0x000A, 0x000A, 3},
    {0x000D, 0x000D, 3},
    {0x0085, 0x0085, 3},
    {0x2028, 0x2029, 3},
    // Opening brackets and quotes.
    {0x300C, 0x300C, 4},
    {0x300E, 0x300E, 4},
    {0x301A, 0x301A, 4},
    {0xFE41, 0xFE41, 4},
    {0xFE43, 0xFE43, 4},
    {0xFE35, 0xFE35, 5},
    {0xFF08, 0xFF08, 5},
    {0xFF5F, 0xFF5F, 5},
    {0x00AB, 0x00AB, 6},
    {0x2018, 0x2018, 6},
    {0x201C, 0x201C, 6},
    {0x2329, 0x2329, 6},
    {0x3008, 0x3008, 6},
    {0x300A, 0x300A, 6},
    {0x3010, 0x3010, 6},
    {0x3014, 0x3014, 6},
    {0x3016, 0x3016, 6},
    {0x3018, 0x3018, 6},
    {0x301D, 0x301D, 6},
    {0xFE17, 0xFE17, 6},
    {0xFE37, 0xFE37, 6},
    {0xFE39, 0xFE39, 6},
    {0xFE3B, 0xFE3B, 6},
    {0xFE3D, 0xFE3D, 6},
    {0xFE3F, 0xFE3F, 6},
    {0xFE47, 0xFE47, 6},
    {0xFF3B, 0xFF3B, 6},
    {0xFF5B, 0xFF5B, 6},
    // Closing brackets and quotes.
    {0x300D, 0x300D, 7},
    {0x300F, 0x300F, 7},
    {0x301B, 0x301B, 7},
    {0xFE42, 0xFE42, 7},
    {0xFE44, 0xFE44, 7},
    {0xFE36, 0xFE36, 8},
    {0xFF09, 0xFF09, 8},
    {0xFF60, 0xFF60, 8},
    {0x00BB, 0x00BB, 9},
    {0x2019, 0x2019, 9},
    {0x201D, 0x201D, 9},
    {0x232A, 0x232A, 9},
    {0x3009, 0x3009, 9},
    {0x300B, 0x300B, 9},
    {0x3011, 0x3011, 9},
    {0x3015, 0x3015, 9},
    {0x3017, 0x3017, 9},
    {0x3019, 0x3019, 9},
    {0x301E, 0x301F, 9},
    {0xFE18, 0xFE18, 9},
    {0xFE38, 0xFE38, 9},
    {0xFE3A, 0xFE3A, 9},
    {0xFE3C, 0xFE3C, 9},
    {0xFE3E, 0xFE3E, 9},
    {0xFE40, 0xFE40, 9},
    {0xFE48, 0xFE48, 9},
    {0xFF3D, 0xFF3D, 9},
    {0xFF5D, 0xFF5D, 9},
    // Hyphens, wave dash, exclamation and question marks, colons, dots, stops and commas.
    {0x2010, 0x2013, 10},
    {0xFE32, 0xFE32, 10},
    {0x30A0, 0x30A0, 11},
    {0x301C, 0x301C, 12},
    {0x203C, 0x203C, 13},
    {0x2047, 0x2049, 13},
    {0xFF01, 0xFF01, 13},
    {0xFF1F, 0xFF1F, 13},
    {0xFF1A, 0xFF1B, 14},
    {0x30FB, 0x30FB, 15},
    {0x3002, 0x3002, 16},
    {0xFF0E, 0xFF0E, 17},
    {0x3001, 0x3001, 18},
    {0xFF0C, 0xFF0C, 19},
    // Dashes, leaders and repeat marks.
    {0x2014, 0x2015, 20},
    {0x2500, 0x257F, 20},
    {0x2025, 0x2025, 21},
    {0x2026, 0x2026, 22},
    {0x3033, 0x3033, 23},
    {0x3034, 0x3034, 24},
    {0x3035, 0x3035, 25},
    {0xFE30, 0xFE30, 26},
    {0xFE31, 0xFE31, 27},
    // Iteration marks, prolonged sound mark, small kana.
    {0x3005, 0x3005, 28},
    {0x303B, 0x303B, 28},
    {0x309D, 0x309E, 28},
    {0x30FD, 0x30FE, 28},
    {0x30FC, 0x30FC, 29},
    {0x3041, 0x3041, 30},
    {0x3043, 0x3043, 30},
    {0x3045, 0x3045, 30},
    {0x3047, 0x3047, 30},
    {0x3049, 0x3049, 30},
    {0x3063, 0x3063, 30},
    {0x3083, 0x3083, 30},
    {0x3085, 0x3085, 30},
    {0x3087, 0x3087, 30},
    {0x308E, 0x308E, 30},
    {0x3095, 0x3096, 30},
    {0x30A1, 0x30A1, 30},
    {0x30A3, 0x30A3, 30},
    {0x30A5, 0x30A5, 30},
    {0x30A7, 0x30A7, 30},
    {0x30A9, 0x30A9, 30},
    {0x30C3, 0x30C3, 30},
    {0x30E3, 0x30E3, 30},
    {0x30E5, 0x30E5, 30},
    {0x30E7, 0x30E7, 30},
    {0x30EE, 0x30EE, 30},
    {0x30F5, 0x30F6, 30},
    {0x31F0, 0x31FF, 30},
    // Prefixed and postfixed abbreviations and units.
    {0x20AC, 0x20AC, 31},
    {0x2116, 0x2116, 31},
    {0xFF03, 0xFF04, 31},
    {0xFFE1, 0xFFE1, 31},
    {0xFFE5, 0xFFE5, 31},
    {0x00B0, 0x00B0, 32},
    {0x2030, 0x2033, 32},
    {0x2103, 0x2103, 32},
    {0x2109, 0x2109, 32},
    {0x2113, 0x2113, 32},
    {0x3303, 0x3303, 32},
    {0x330D, 0x330D, 32},
    {0x3314, 0x3314, 32},
    {0x3318, 0x3318, 32},
    {0x3322, 0x3323, 32},
    {0x3326, 0x3327, 32},
    {0x332B, 0x332B, 32},
    {0x3336, 0x3336, 32},
    {0x333B, 0x333B, 32},
    {0x3349, 0x334A, 32},
    {0x334D, 0x334D, 32},
    {0x3351, 0x3351, 32},
    {0x3357, 0x3357, 32},
    {0x3371, 0x337A, 32},
    {0x3380, 0x33DF, 32},
    {0xFF05, 0xFF05, 32},
    {0xFFE0, 0xFFE0, 32},
    // Ideographic space, spaces, the object placeholder.
    {0x3000, 0x3000, 33},
    {0x0020, 0x0020, 46},
    {0x00A0, 0x00A0, 46},
    {0xFFFC, 0xFFFC, 53},
};

// Whether a range of the class keeps its class for upright glyphs.
bool classHoldsUpright(uint32_t first, uint8_t cls) {
    // A false result makes lookupCharClass answer the ideograph class for an upright glyph. A
    // space that stands upright is then spaced like an ideograph.
    if (cls == justify::kClassSpace || cls == justify::kClassWestern) return false;
    if (cls == 20 || cls == 21 || cls == 22) return false;  // dashes, leaders, box drawing
    // Only the first code point of the span is tested, which suffices because the degree sign has
    // a span to itself. It must keep that span, or its neighbours would share the answer. The
    // other class 32 signs keep their class upright.
    return first != 0x00B0;
}

// The class table: sorted ranges covering U+0000 to U+10FFFF, ending with a terminating range
// at U+110000.
std::vector<ClassRange> buildClassTable() {
    // Keyed by start, so the ranges stay sorted while they are cut and repainted. The work begins
    // with one Western range over everything; each span cuts it at both ends and paints what lies
    // between, and equal neighbours are joined at the end.
    std::map<uint32_t, ClassRange> ranges;
    ranges[0] = {0, justify::kClassWestern, false, false};
    // The terminator gives the last real range an end. A span up to 0x10FFFF cuts at 0x110000,
    // finds this key in place, and the painting loop stops on it.
    ranges[0x110000] = {0x110000, justify::kClassWestern, false, false};
    const auto split = [&](uint32_t at) {
        // upper_bound gives the first range that starts after the point, so one step back is the
        // range containing it. The step is valid because key 0 exists from the start.
        auto it = ranges.upper_bound(at);
        --it;
        // The new right-hand piece keeps the class and upright flag of the range it is cut from.
        // The script flag restarts at false, which loses nothing: the only range that carries it
        // is the single code point U+2019, and that cannot be cut further.
        if (it->first != at) ranges[at] = {at, it->second.cls, it->second.upright, false};
    };
    // Spans are painted strictly in table order, since a later one replaces both the class and the
    // flags of an earlier one.
    for (const ClassSpan& span : kClassSpans) {
        // Both cuts come before the painting. They make the span start and end on range borders,
        // so that find succeeds and the loop changes whole ranges without touching anything
        // outside.
        split(span.first);
        split(span.last + 1);
        // One span can cover several ranges left by earlier spans, so each of them is repainted.
        // The range at last + 1 made by the second cut ends the loop.
        for (auto it = ranges.find(span.first); it->first <= span.last; ++it) {
            it->second.cls = span.cls;
            it->second.upright = classHoldsUpright(span.first, span.cls);
            // U+2019 is both a closing quote and the apostrophe of Western words. The flag lets
            // getCharClass tell the two apart by the script of the run.
            it->second.scriptDependent = span.first == 0x2019;
        }
    }
    std::vector<ClassRange> table;
    for (const auto& [start, range] : ranges) {
        // All three properties must agree before a range is joined to the one before it; the class
        // alone would lose the upright or script flag.
        const bool same = !table.empty() && table.back().cls == range.cls &&
                          table.back().upright == range.upright &&
                          table.back().scriptDependent == range.scriptDependent;
        // A range that is not pushed simply extends the previous one, because an end is only the
        // next start. The terminator is pushed in every case, so that the table is closed whatever
        // its neighbour looks like.
        if (!same || start == 0x110000) table.push_back(range);
    }
    return table;
}

const std::vector<ClassRange>& classTable() {
    // Built on the first call and kept for the life of the program. The language makes this
    // initialization happen once even when threads arrive together, and the table is only read
    // afterwards.
    static const std::vector<ClassRange> table = buildClassTable();
    return table;
}

const ClassRange& classRangeOf(uint32_t codePoint) {
    const std::vector<ClassRange>& table = classTable();
    // Finds the first range that starts beyond the code point; the one before it contains the code
    // point. For U+3002 that is the range starting at 0x3002, class 16.
    auto it = std::upper_bound(table.begin(), table.end(), codePoint,
                               [](uint32_t c, const ClassRange& r) { return c < r.start; });
    // The step back cannot leave the table, as its first range starts at 0. A value above U+10FFFF
    // lands on the terminator and counts as Western.
    return *(it - 1);
}

// Punctuation alignment of the shared table: horizontal and upright values.
struct AlignmentEntry {
    uint32_t codePoint;
    // In this table openers have 1, closers, stops and commas 3, and the hyphen, middle dot, colon
    // and semicolon 2. The vertical presentation forms, such as U+FE17, have 0 here and a value
    // only for upright text.
    uint8_t horizontal;
    // Can differ from the horizontal value for the same mark: U+FF1A has 2 horizontally and 0
    // upright.
    uint8_t upright;
};

// Must stay in ascending code point order, because findAlignment searches it by halving.
constexpr AlignmentEntry kAlignments[] = {
    {0x00AB, 1, 1}, {0x00BB, 3, 3}, {0x2010, 2, 2}, {0x2018, 1, 1}, {0x2019, 3, 3}, {0x201C, 1, 1},
    {0x201D, 3, 3}, {0x2329, 1, 1}, {0x232A, 3, 3}, {0x3001, 3, 3}, {0x3002, 3, 3}, {0x3008, 1, 1},
    {0x3009, 3, 3}, {0x300A, 1, 1}, {0x300B, 3, 3}, {0x300C, 1, 1}, {0x300D, 3, 3}, {0x300E, 1, 1},
    {0x300F, 3, 3}, {0x3010, 1, 1}, {0x3011, 3, 3}, {0x3014, 1, 1}, {0x3015, 3, 3}, {0x3016, 1, 1},
    {0x3017, 3, 3}, {0x3018, 1, 1}, {0x3019, 3, 3}, {0x301A, 1, 1}, {0x301B, 3, 3}, {0x301D, 1, 1},
    {0x301E, 3, 3}, {0x301F, 3, 3}, {0x30FB, 2, 2}, {0xFE17, 0, 1}, {0xFE18, 0, 3}, {0xFE35, 0, 1},
    {0xFE36, 0, 3}, {0xFE37, 0, 1}, {0xFE38, 0, 3}, {0xFE39, 0, 1}, {0xFE3A, 0, 3}, {0xFE3B, 0, 1},
    {0xFE3C, 0, 3}, {0xFE3D, 0, 1}, {0xFE3E, 0, 3}, {0xFE3F, 0, 1}, {0xFE40, 0, 3}, {0xFE41, 0, 1},
    {0xFE42, 0, 3}, {0xFE43, 0, 1}, {0xFE44, 0, 3}, {0xFE47, 0, 1}, {0xFE48, 0, 3}, {0xFF08, 1, 1},
    {0xFF09, 3, 3}, {0xFF0C, 3, 3}, {0xFF0E, 3, 3}, {0xFF1A, 2, 0}, {0xFF1B, 2, 0}, {0xFF3B, 1, 1},
    {0xFF3D, 3, 3}, {0xFF5B, 1, 1}, {0xFF5D, 3, 3}, {0xFF5F, 1, 1}, {0xFF60, 3, 3},
};
// The array takes its length from its list, so a line lost or added by accident stops the build
// here. The order of the entries is not part of this check.
static_assert(sizeof(kAlignments) / sizeof(kAlignments[0]) == 65, "65 alignment entries");

const AlignmentEntry* findAlignment(uint32_t codePoint) {
    const auto* end = std::end(kAlignments);
    // lower_bound gives the first entry that is not below the code point, which may be a later one
    // or the end.
    const auto* it =
        std::lower_bound(std::begin(kAlignments), end, codePoint,
                         [](const AlignmentEntry& e, uint32_t c) { return e.codePoint < c; });
    // Both cases are ruled out here. U+3004, for example, lands on the entry of U+3008 and yields
    // null.
    return it != end && it->codePoint == codePoint ? it : nullptr;
}

// Accepts the ICU codes for Han, its simplified and traditional forms, and Japanese as a whole.
// Any other script code answers false, and an interior U+2019 then becomes Western.
bool isHanOrJapaneseScript(int32_t script) {
    return script == USCRIPT_HAN || script == USCRIPT_SIMPLIFIED_HAN ||
           script == USCRIPT_TRADITIONAL_HAN || script == USCRIPT_JAPANESE;
}

// Pairs of classes that must not be pulled apart: a double dash, a doubled leader or
// ellipsis, the two halves of a vertical repeat mark.
bool isInseparableRepetition(int previous, int next) {
    // Only the same class counts as a repetition: two em dashes (20, 20) belong together, an em
    // dash before an ellipsis (20, 22) does not.
    if (previous >= 20 && previous <= 22) return next == previous;
    // The upper halves U+3033 and U+3034 have classes 23 and 24, and both are completed by the
    // lower half U+3035, class 25. The order matters: 25 before 23 is no pair.
    if (previous == 23 || previous == 24) return next == 25;
    if (previous == 26 || previous == 27) return next == previous;
    return false;
}

// Guards the row tables, which are indexed by the class without further checks.
bool validClass(int cls) {
    return cls >= 0 && cls < justify::kClassCount;
}

// Both overhang methods compare their mode with these three. A mode that is none of them is not
// refused; it gets the per-class values, with 0.5 for class 35.
constexpr qzsdk::SymbolID kOverhangNone = qzsdk::qzSymbol("none");
constexpr qzsdk::SymbolID kOverhangAny = qzsdk::qzSymbol("any");
constexpr qzsdk::SymbolID kOverhangJis = qzsdk::qzSymbol("JIS_X_4051");

// The part both overhang directions share; -1 when the class is not one of them.
float sharedOverhang(int cls, bool secondKind, qzsdk::SymbolID mode) {
    // Class 35 is the full-size katakana. It is the only class here whose overhang depends on the
    // mode: none under JIS_X_4051, 0.5 otherwise.
    if (cls == 35) return mode == kOverhangJis ? 0.0f : 0.5f;
    // Zero is a real answer at this point, which is why "no answer" has to be negative.
    if (cls == justify::kClassIdeograph) return secondKind ? 0.5f : 0.0f;
    return -1;
}

// Both ends of a span are included, so a single class is written as {54, 54}.
bool inAny(int cls, std::initializer_list<std::pair<int, int>> spans) {
    for (const auto& [a, b] : spans) {
        if (cls >= a && cls <= b) return true;
    }
    return false;
}

// Any mode outside 0 to 4 falls back to 0, so the get methods can index their five instances
// directly.
int modeIndex(int mode) {
    return mode >= 0 && mode <= 4 ? mode : 0;
}

}  // namespace

// The language's own table is asked first, the shared class table second. The result packs the
// class with an attribute that is 1 only for a script-dependent range, which getCharClass
// evaluates.
uint16_t EastAsianJustifier::lookupCharClass(uint32_t codePoint, bool horizontal) const {
    const Override* o = findOverride(codePoint);
    // An override whose class is -1 changes only the alignment and falls through to the shared
    // class. One with a class applies to horizontal and upright text alike and carries attribute
    // 0.
    if (o != nullptr && o->cls >= 0) return justify::pack(o->cls, 0);
    const ClassRange& range = classRangeOf(codePoint);
    // U+2014 shows the difference: class 20 in horizontal text, but the ideograph class when
    // upright, because its range does not hold there.
    const int cls = horizontal || range.upright ? range.cls : justify::kClassIdeograph;
    return justify::pack(cls, range.scriptDependent ? 1 : 0);
}

int EastAsianJustifier::getPunctuationAlignment(uint32_t codePoint, bool horizontal) const {
    const Override* o = findOverride(codePoint);
    // The horizontal value decides for both directions, so an override must set both values or
    // leave both at -1. Zero counts as set: it lets Traditional Chinese cancel the shared value 3
    // of U+3001.
    if (o != nullptr && o->horizontal >= 0) return horizontal ? o->horizontal : o->upright;
    const AlignmentEntry* e = findAlignment(codePoint);
    // A code point in neither table, such as a letter, has no punctuation alignment.
    if (e == nullptr) return justify::kAlignNone;
    return horizontal ? e->horizontal : e->upright;
}

const GlueSpec* EastAsianJustifier::getClusterGlue(int cls) const {
    // Only the space class has glue of its own; for all others the caller gets null.
    return cls == justify::kClassSpace ? &kGlue[25] : nullptr;
}

void EastAsianJustifier::getInterClassGlue(int previous, int next, const GlueSpec*& after,
                                           const GlueSpec*& before) const {
    // Cleared first, so that every early return below leaves the caller with no glue rather than
    // old pointers.
    after = nullptr;
    before = nullptr;
    // An unknown class on either side means no glue, and it must be caught before the row tables
    // are read.
    if (!validClass(previous) || !validClass(next)) return;
    GluePair pair{0, 0};
    if (!isAnnotationKind()) {
        // For a closing quote of class 9 before an ideograph of class 38, the rows are 3 and 18
        // and the cell is 3. With kind 7 that gives column 4 of pair row 3, {5, 2}: record 5 after
        // the quote and record 2 before the ideograph.
        int row = kFullMatrix[kFullRow[previous]][kFullRow[next]];
        // Settles the undetermined cell: pair row 0 puts no glue between the parts of a
        // repetition, so nothing can open there, and pair row 1 treats the others as ordinary
        // neighbours.
        if (row == kUndetermined) row = isInseparableRepetition(previous, next) ? 0 : 1;
        // The body pairs have six columns, for kinds 3 to 8. Any other kind must leave before the
        // subtraction below produces an index outside them.
        if (kind_ < 3 || kind_ > 8) return;
        pair = kFullPairs[row][kind_ - 3];
    } else {
        // Annotation text uses a coarser grouping. Two full-size kana of class 34 both have row 5,
        // whose cell is 1, and every annotation kind then gets record 20 on both sides.
        int row = kAnnotationMatrix[kAnnotationRow[previous]][kAnnotationRow[next]];
        if (row == kUndetermined) row = isInseparableRepetition(previous, next) ? 0 : 1;
        // The columns stand for kinds 9 to 11, so isAnnotationKind must hold for exactly these. A
        // new annotation kind needs a new column here.
        pair = kAnnotationPairs[row][kind_ - 9];
    }
    // Index 0 turns into null here, so one side can have glue while the other has none.
    after = glueRecord(pair.after);
    before = glueRecord(pair.before);
}

const GlueSpec* EastAsianJustifier::getAnnotationGlue(bool ends) const {
    // The second lists of both records begin alike, with {2, 0} and {1, 0.125}. Record 1 then ends
    // in an open entry of amount 1, while record 24 adds one bounded entry of 0.875 and ends in an
    // open entry of amount 0.
    return ends ? &kGlue[24] : &kGlue[1];
}

float EastAsianJustifier::getEdgeAllowance(fontaccess::FontInstance* font) const {
    // Half the font size, so a font of size 12 allows 6. Without a font nothing is allowed.
    return font != nullptr ? font->getSize() / 2 : 0.0f;
}

float EastAsianJustifier::getOverhangAfter(int cls, bool secondKind, qzsdk::SymbolID mode) const {
    // The two modes that ignore the class are settled first; FLT_MAX stands for an overhang
    // without limit.
    if (mode == kOverhangNone) return 0;
    if (mode == kOverhangAny) return FLT_MAX;
    const float shared = sharedOverhang(cls, secondKind, mode);
    // A zero from the shared part is final. Only its -1 passes the class on to the ranges below.
    if (shared >= 0) return shared;
    // The side matters for brackets: a closing one (7 to 9) allows 0.5 here and nothing in
    // getOverhangBefore. The stops and commas, 16 to 19, are likewise listed only on this side.
    return inAny(cls, {{7, 9}, {16, 27}, {29, 30}, {33, 34}}) ? 0.5f : 0.0f;
}

float EastAsianJustifier::getOverhangBefore(int cls, bool secondKind, qzsdk::SymbolID mode) const {
    if (mode == kOverhangNone) return 0;
    // The same order of tests as in getOverhangAfter; the two methods must keep treating the modes
    // alike.
    if (mode == kOverhangAny) return FLT_MAX;
    const float shared = sharedOverhang(cls, secondKind, mode);
    if (shared >= 0) return shared;
    // The mirror of the other list: opening brackets (4 to 6) take the place of closing ones, the
    // stops and commas are absent, and class 54 is added. The iteration marks, class 28, are in
    // neither list and get 0.
    return inAny(cls, {{4, 6}, {20, 27}, {29, 30}, {33, 34}, {54, 54}}) ? 0.5f : 0.0f;
}

int EastAsianJustifier::getEnclosedClusterClass(const std::vector<uint32_t>& codePoints) const {
    // A cluster with an enclosing mark is spaced as one ideograph, whatever its base character is.
    // The 0 returned otherwise is also the number of the control character class in the table.
    return clusterHasEnclosingMark(codePoints) ? justify::kClassIdeograph : 0;
}

uint8_t EastAsianJustifier::getCharClass(uint32_t codePoint, int32_t script, bool horizontal,
                                         bool interior) const {
    // Goes through the language overrides, so the same mark can have different classes in
    // different justifiers.
    const uint16_t packed = lookupCharClass(codePoint, horizontal);
    // All three conditions are needed to read U+2019 as an apostrophe. Inside a Latin run, as in a
    // contraction, it becomes Western and draws no bracket spacing; at the edge of a run or in Han
    // text it stays a closing quote, class 9.
    if (interior && justify::attributeOf(packed) == 1 && !isHanOrJapaneseScript(script)) {
        return justify::kClassWestern;
    }
    return static_cast<uint8_t>(justify::classOf(packed));
}

int EastAsianJustifier::getVerticalOrientation(uint32_t codePoint) {
    return TextLayoutUtils::verticalOrientationOf(codePoint);
}

const GlueSpec* EastAsianJustifier::glueRecord(int index) {
    // Index 0 is a real record in the array, but it means no glue and is answered with null like
    // any index outside the array.
    if (index <= 0 || index >= static_cast<int>(sizeof(kGlue) / sizeof(kGlue[0]))) return nullptr;
    return &kGlue[index];
}

const EastAsianJustifier::Override* EastAsianJustifier::findOverride(uint32_t codePoint) const {
    size_t count = 0;
    // Each language supplies its own list, and it must be sorted by code point for the search
    // below. A count of 0 makes list and end equal, so nothing is dereferenced and the result is
    // null.
    const Override* list = overrides(count);
    const Override* end = list + count;
    const Override* it = std::lower_bound(
        list, end, codePoint, [](const Override& o, uint32_t c) { return o.codePoint < c; });
    // The search may stop at a larger code point, so only an exact match counts.
    return it != end && it->codePoint == codePoint ? it : nullptr;
}

int EastAsianJustifier::fullStopsAndCommasHang(uint32_t codePoint) const {
    // Marks in annotation text do not hang, whatever their class.
    if (isAnnotationKind()) return 0;
    // The class is looked up as for horizontal text, which gives the mark's own class rather than
    // the ideograph class of some upright glyphs.
    const int cls = justify::classOf(lookupCharClass(codePoint, true));
    // Classes 16 to 19 are the two full stops and the two commas. In Simplified Chinese the
    // overrides also move the full-width exclamation and question marks to 16 and the colon and
    // semicolon to 18, so these hang there as well.
    return cls >= 16 && cls <= 19 ? 1 : 0;
}

// Modes 0 and 1 select the body kinds 7 and 8, modes 2 to 4 the annotation kinds 9 to 11. The
// numbers must match the columns of kFullPairs and kAnnotationPairs.
const JapaneseJustifier* JapaneseJustifier::get(int mode) {
    // The five modes' instances, made together on first use.
    static const JapaneseJustifier instances[5] = {JapaneseJustifier(7), JapaneseJustifier(8),
                                                   JapaneseJustifier(9), JapaneseJustifier(10),
                                                   JapaneseJustifier(11)};
    // The instances live as long as the program, so the caller may keep the pointer and must not
    // delete it.
    return &instances[modeIndex(mode)];
}

const EastAsianJustifier::Override* JapaneseJustifier::overrides(size_t& count) const {
    // C++ has no empty arrays, so one dummy entry gives the pointer something to refer to. The
    // count of 0 keeps it out of the search, and Japanese uses the shared tables unchanged.
    static constexpr Override kNone[1] = {{0, -1, -1, -1}};
    count = 0;
    return kNone;
}

// The body kinds here are 3 and 4; the annotation kinds 9 to 11 are the same as for the other
// languages, though each instance still applies its own overrides.
const SimplifiedChineseJustifier* SimplifiedChineseJustifier::get(int mode) {
    // The five modes' instances, made together on first use.
    static const SimplifiedChineseJustifier instances[5] = {
        SimplifiedChineseJustifier(3), SimplifiedChineseJustifier(4), SimplifiedChineseJustifier(9),
        SimplifiedChineseJustifier(10), SimplifiedChineseJustifier(11)};
    return &instances[modeIndex(mode)];
}

const EastAsianJustifier::Override* SimplifiedChineseJustifier::overrides(size_t& count) const {
    // Sorted by code point for findOverride. An entry gives the class, then the horizontal and
    // upright alignment, with -1 to keep the shared value. U+FF01 becomes class 16 with alignment
    // 3, like the ideographic full stop, instead of the shared class 13 without alignment.
    static constexpr Override kOverrides[] = {
        {0x00B7, 15, 2, 2}, {0x2013, 12, -1, -1}, {0x2022, 15, -1, -1}, {0xFF01, 16, 3, 3},
        {0xFF1A, 18, 3, 3}, {0xFF1B, 18, 3, 3},   {0xFF1F, 16, 3, 3},   {0xFF5E, 12, -1, -1},
    };
    // Taken from the array itself, so entries can be added without a second number to maintain.
    count = std::size(kOverrides);
    return kOverrides;
}

// Body text uses kinds 5 and 6, whose columns in kFullPairs leave out much of the half-em glue
// around stops and commas.
const TraditionalChineseJustifier* TraditionalChineseJustifier::get(int mode) {
    // The five modes' instances, made together on first use.
    static const TraditionalChineseJustifier instances[5] = {
        TraditionalChineseJustifier(5), TraditionalChineseJustifier(6),
        TraditionalChineseJustifier(9), TraditionalChineseJustifier(10),
        TraditionalChineseJustifier(11)};
    return &instances[modeIndex(mode)];
}

// The zeros are answers, not gaps: with -1 the search would go on to the shared table and give
// U+3002 the value 3. Most entries leave the class at -1, so these stops and commas keep the
// shared classes and still count as hanging.
const EastAsianJustifier::Override* TraditionalChineseJustifier::overrides(size_t& count) const {
    // These marks stay centred in a full em box: no half-width alignment.
    static constexpr Override kOverrides[] = {
        {0x00B7, 15, 0, 0}, {0x2013, 12, -1, -1}, {0x3001, -1, 0, 0}, {0x3002, -1, 0, 0},
        {0x30FB, -1, 0, 0}, {0xFF0C, -1, 0, 0},   {0xFF0E, -1, 0, 0}, {0xFF1A, -1, 0, 0},
        {0xFF1B, -1, 0, 0}, {0xFF5E, 12, -1, -1},
    };
    count = std::size(kOverrides);
    return kOverrides;
}

// Counts the joined ranges including the terminator at U+110000, and builds the table if nothing
// has used it yet.
size_t EastAsianJustifier::classRangeCount() {
    return classTable().size();
}

}  // namespace qz
