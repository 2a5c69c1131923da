// A read-only book with a position-id map of three section ranges, two of them with their own
// maps, and a position map of their elements (s1: 10 and 11, s2: 20 to 22).
#pragma once

#include "../../fragments/tests/support/TestBook.h"

namespace qzsdk::postest {

inline void addSectionBook(fragtest::TestBook& book) {
    book.addBinaryFragment(qzSymbol("position_id_map"), book.symbol("pidmap"),
                           "{ranges: [{section_name: s1, pid: 0, length: 3}, "
                           "{section_name: s2, pid: 3, length: 4}, "
                           "{section_name: s3, pid: 20, length: 2}]}");
    book.addBinaryFragment(qzSymbol("section_position_id_map"), book.symbol("s1"),
                           "{map: [{pid: 0, eid: 10}, {pid: 1, eid: 10, offset: 5}, "
                           "{pid: 3, eid: 11}]}");
    book.addBinaryFragment(qzSymbol("section_position_id_map"), book.symbol("s2"),
                           "{map: [{pid: 0, eid: 20}, {pid: 2, eid: 21}, {pid: 4, eid: 22}]}");
    book.addBinaryFragment(qzSymbol("position_map"), book.symbol("pm"),
                           "[{section_name: s1, contains: [10, 11]}, "
                           "{section_name: s2, contains: [20, 21, 22]}]");
}

}  // namespace qzsdk::postest
