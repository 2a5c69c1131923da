// What a selection handler asks of the renderer that shows the page: the page shown now, its
// hit tests, containers and rectangles, the book's positions and words, and the document's
// selection settings. The document renderer answers it; tests answer it with a page of their
// own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qz/graphics/Geometry.h"
#include "qzsdk/Position.h"

namespace qzsdk {
class IBookPositionInfo;
class IWordIterator;
}  // namespace qzsdk

namespace qz {

class Icon;

namespace Callbacks::Navigation {
class Handler;
}

// The text container that holds a position on the page shown.
struct SelectionContainerInfo {
    bool exists = false;
    // A run of horizontal text inside vertical text, selected as one word.
    bool horizontalInVertical = false;
    // Its first and last positions (meaningful for such a run).
    qzsdk::Position first;
    qzsdk::Position last;
    bool textLine = false;
    // The element the text line shows and that element's first and last character positions.
    qzsdk::Position paragraphFirst;
    qzsdk::Position paragraphLast;
    std::string writingMode = "horizontal_tb";
    // The direction at the position, from the container or its ancestors: 0 left to right, 1
    // right to left, 2 not set.
    int direction = 2;
};

class SelectionContext {
  public:
    virtual ~SelectionContext() = default;

    // The page shown now.
    // Whether the page has a page-state set that was rendered successfully.
    virtual bool isPageRendered() const = 0;
    // Whether the page was laid out with selection switched off.
    virtual bool isPageSelectionOff() const = 0;
    // Whether the page has a laid-out tree (a rendered page).
    virtual bool hasRenderedPage() const = 0;
    virtual bool pageHolds(const qzsdk::Position& position) const = 0;
    virtual qzsdk::Position pageFirstPosition() const = 0;
    virtual qzsdk::Position pageLastPosition() const = 0;
    // The page's transform from page coordinates to screen pixels.
    virtual GenericMatrix33<double> pageTransform() const = 0;
    // The viewport of the page's first container with a component (or of the page), in page
    // coordinates; false without a rendered page.
    virtual bool pageViewport(Rectangle& out) const = 0;

    // Hit tests, in screen pixels. Codes: 1001 found, anything else not.
    // The positions under the point within the radius.
    virtual int hitTestPoint(float x, float y, float radius, int flag, bool highlightsOnly,
                             qzsdk::Position& start, qzsdk::Position& end) = 0;
    // The positions of the selectable content nearest to the point at any distance.
    virtual int hitTestSelectable(float x, float y, qzsdk::Position& start,
                                  qzsdk::Position& end) = 0;
    // The coordinate position of the point inside the element (an image), at any distance.
    virtual int hitTestInElement(qzsdk::ElementID element, float x, float y,
                                 qzsdk::Position& out) = 0;
    // Whether a decoration under the point has a style of the custom highlight kind.
    virtual bool customHighlightAt(float x, float y) = 0;

    // Containers and rectangles of the page.
    virtual SelectionContainerInfo containerAt(const qzsdk::Position& position) = 0;
    // The rectangles of [from, to] in page coordinates and the indexes of the rectangles
    // holding the two ends; false without a rendered page.
    virtual bool rangeRects(const qzsdk::Position& from, const qzsdk::Position& to,
                            std::vector<Rectangle>& out, int32_t& startIndex,
                            int32_t& endIndex) = 0;
    virtual bool setRects(const qzsdk::__PositionSet& positions, std::vector<Rectangle>& out) = 0;
    // Whether a container for the elements of start and end can be opened in a viewer.
    virtual bool canOpenInViewer(const qzsdk::Position& start, const qzsdk::Position& end) = 0;
    // The on-screen rectangle of the image of the element and the page's visible rectangle,
    // both in screen pixels; false when the image has no size.
    virtual bool imageFrame(qzsdk::ElementID element, Rectangle& image, Rectangle& visible) = 0;
    // The same as a moved area sees it: the image carried through the pan and zoom of the
    // page's component; the plain frame on pages without one.
    virtual bool zoomedImageFrame(qzsdk::ElementID element, Rectangle& image, Rectangle& visible) {
        return imageFrame(element, image, visible);
    }
    // For a page whose content sits in a pan-and-zoom component: the page's width and height
    // and the element's image size in pixels; false for other pages.
    virtual bool componentPageFit(qzsdk::ElementID element, float& pageWidth, float& pageHeight,
                                  float& imageWidth, float& imageHeight) {
        (void)element;
        (void)pageWidth;
        (void)pageHeight;
        (void)imageWidth;
        (void)imageHeight;
        return false;
    }

    // The book and the document.
    virtual std::shared_ptr<qzsdk::IBookPositionInfo> positionInfo() = 0;
    // A word iterator over the renderer's reading order; throws when the book gives none.
    virtual std::shared_ptr<qzsdk::IWordIterator> createWordIterator() = 0;
    virtual bool usesGraphicalHighlights() = 0;
    // The document's metadata value of the key (category 1), "" when unset.
    virtual std::string metadataValue(const char* key) = 0;
    virtual bool supportsMultipageSelection() = 0;
    virtual bool isMainView() = 0;
    virtual float dpi() = 0;
    // Whether the colour theme's background is dark.
    virtual bool isDarkBackground() = 0;
    // A built-in handle icon of the index, or null.
    virtual std::shared_ptr<Icon> handleIcon(uint32_t index) = 0;
    // Stops a running scroll animation of the view where it is.
    virtual void stopScrollAnimation() {}

    // Navigation notifications.
    virtual void addNavigationHandler(Callbacks::Navigation::Handler* handler) = 0;
    virtual void removeNavigationHandler(Callbacks::Navigation::Handler* handler) = 0;
};

}  // namespace qz
