// The book's answers about reading positions: position ids (PIDs, the book-wide running
// number of reading positions) to positions and back, and the section of a position.
// Only the operations the fragment readers use are declared so far; each answers 15 (not
// supported) unless an implementation gives it.
#pragma once

#include "qzsdk/Position.h"
#include "qzsdk/SymbolIDs.h"

namespace qzsdk {

class IBookPositionInfo {
  public:
    virtual ~IBookPositionInfo() = default;
    // The position of a PID; 13 when the PID is beyond the book or not in its map.
    virtual int getPositionForPID(unsigned pid, Position& out) {
        (void)pid, (void)out;
        return 15;
    }
    virtual int getPIDForPosition(Position const& position, unsigned& pid) {
        (void)position, (void)pid;
        return 15;
    }
    // The section holding the position's element; 13 when none does.
    virtual int getSectionForPosition(Position const& position, SymbolID& section) {
        (void)position, (void)section;
        return 15;
    }
};

}  // namespace qzsdk
