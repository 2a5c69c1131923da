// The exported note renderer: a host shows a note of the book (a footnote, a popup note) in
// a window of its own through it. It owns the note viewer that the document renderer makes
// for the note's position and turns its answers into plain values.
#pragma once

#include <memory>

#include "qzsdk/Position.h"

namespace qz {

class __AbstractCanvas;
class ContainerIterator;
class DocumentRender;
class LayoutSettings;

class __attribute__((visibility("default"))) NoteRenderer {
  public:
    NoteRenderer(DocumentRender* parent, const qzsdk::Position& position);
    ~NoteRenderer();
    NoteRenderer(const NoteRenderer&) = delete;
    NoteRenderer& operator=(const NoteRenderer&) = delete;

    // Gives the note the canvas and lays it out at the canvas's size.
    bool doLayout(std::shared_ptr<__AbstractCanvas> canvas);
    // True only when the page was drawn completely.
    bool renderCurrentPage();
    void goToNextPage();
    bool hasNextPage();
    std::shared_ptr<__AbstractCanvas> getCanvas() const;
    std::shared_ptr<ContainerIterator> getContainerIterator() const;
    qzsdk::Position firstPosition() const;
    qzsdk::Position lastPosition() const;

    // Not exported.
    __attribute__((visibility("hidden"))) void goToPreviousPage();
    __attribute__((visibility("hidden"))) bool hasPreviousPage();
    __attribute__((visibility("hidden"))) bool setLayoutSettings(const LayoutSettings& settings);
    __attribute__((visibility("hidden"))) std::shared_ptr<LayoutSettings> getLayoutSettings() const;

  private:
    DocumentRender* fNoteRenderer = nullptr;
};

}  // namespace qz
