// The twelve moves of a view through a book: first page, section, section index, refresh, next
// and previous page, next and previous panel, next and previous section, position and position
// id. Each answers whether the view moved (refreshPage: the page that was shown).
#pragma once

#include <cstdint>

#include "qz/render/layout/DocumentPage.h"

namespace qzsdk {
class Position;
}

namespace qz {

class Navigation {
  public:
    virtual ~Navigation() = default;
    virtual bool goToFirstPage() { return false; }
    virtual bool goToSection(uint32_t sectionId) {
        (void)sectionId;
        return false;
    }
    virtual bool goToSectionIndex(int index) {
        (void)index;
        return false;
    }
    // Finds the page again after a change; the page that was shown.
    virtual DocumentPage refreshPage() { return DocumentPage(); }
    // Turns one page (stepAcross: into the neighbouring section too; notifyLeave: the page
    // left hears of it).
    virtual bool goToNextPage(bool stepAcross, bool notifyLeave) {
        (void)stepAcross, (void)notifyLeave;
        return false;
    }
    virtual bool goToPreviousPage(bool stepAcross, bool notifyLeave) {
        (void)stepAcross, (void)notifyLeave;
        return false;
    }
    // The next (previous) panel stop, else sub-page, else page.
    virtual bool nextPanel() { return false; }
    virtual bool previousPanel() { return false; }
    virtual bool goToNextSection() { return false; }
    virtual bool goToPreviousSection() { return false; }
    virtual bool goToPosition(const qzsdk::Position& position) {
        (void)position;
        return false;
    }
    virtual bool goToPositionId(uint32_t id) {
        (void)id;
        return false;
    }
};

}  // namespace qz
