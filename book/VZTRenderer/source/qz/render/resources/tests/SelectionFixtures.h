// A small page for the selection tests: two text lines and one image, each character 10 pixels
// wide, with the book's positions, words and text behind them.
//
//   line 0, element 100, y 100..120: "alpha beta gamma"
//   line 1, element 200, y 130..150: "delta epsilon"
//   image,  element 300, (0, 200) to (200, 400)
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "content/IWordIterator.h"
#include "model/IBookPositionInfo.h"
#include "qz/render/content/Icon.h"
#include "qz/render/layout/SelectionContext.h"
#include "qz/render/layout/SelectionTypes.h"
#include "qzds/SharedUnicodeBuf.h"

namespace selection_test {

using qzsdk::ElementID;
using qzsdk::Position;

constexpr ElementID kFirstLine = 100;
constexpr ElementID kSecondLine = 200;
constexpr ElementID kImage = 300;
constexpr float kCharWidth = 10.0f;
constexpr float kLineHeight = 20.0f;
// Given as x, y, width and height, so the right edge is at 200 and the bottom at 400.
constexpr qz::Rectangle kImageRect{0.0f, 200.0f, 200.0f, 200.0f};

// firstPid is the book-wide number of the line's first character; the others follow one by one,
// blanks included.
struct PageLine {
    ElementID element;
    std::string text;
    float top;
    unsigned firstPid;
};

// Built once and shared by the helpers below. The first line has 16 characters with pids 0 to 15,
// the second has 13 with pids 16 to 28. A changed text needs new values for the following firstPid
// and for kImagePid.
inline const std::vector<PageLine>& pageLines() {
    static const std::vector<PageLine> lines{{kFirstLine, "alpha beta gamma", 100.0f, 0},
                                             {kSecondLine, "delta epsilon", 130.0f, 16}};
    return lines;
}
// The pid right after the last character of the second line; the whole image has just this one.
constexpr unsigned kImagePid = 29;

inline Position at(ElementID element, unsigned offset) {
    return Position(element, qzsdk::ElementOffset::scalar(offset));
}

// Returns null for the image and for unknown elements, so callers have to check.
inline const PageLine* lineOf(ElementID element) {
    for (const auto& line : pageLines())
        if (line.element == element) return &line;
    return nullptr;
}

// A point anywhere in the image maps to the image's single pid. In text the offset must be a
// scalar inside the line: element 200, offset 3 gives 16 + 3 = 19, while the offset one past the
// last character is refused. On failure pid is left untouched.
inline bool pidOf(const Position& p, unsigned& pid) {
    if (p.getElementID() == kImage) {
        pid = kImagePid;
        return true;
    }
    const PageLine* line = lineOf(p.getElementID());
    if (!line || p.getElementOffset().kind() != qzsdk::ElementOffset::Scalar) return false;
    const unsigned offset = p.getElementOffset().value();
    if (offset >= line->text.size()) return false;
    pid = line->firstPid + offset;
    return true;
}

// The reverse of pidOf for text: pid 20 becomes element 200, offset 4. The image's pid has no way
// back, as the point inside the image is lost.
inline bool positionOf(unsigned pid, Position& out) {
    for (const auto& line : pageLines()) {
        if (pid >= line.firstPid && pid < line.firstPid + line.text.size()) {
            out = at(line.element, pid - line.firstPid);
            return true;
        }
    }
    return false;
}

// Wraps the two helpers in the book's interface, with 0 for success and 13 for a position or pid
// the page does not have.
class PagePositions : public qzsdk::IBookPositionInfo {
  public:
    int getPIDForPosition(const Position& position, unsigned& pid) override {
        return pidOf(position, pid) ? 0 : 13;
    }
    int getPositionForPID(unsigned pid, Position& out) override {
        return positionOf(pid, out) ? 0 : 13;
    }
};

// A finished word with its text; the end position is that of its last character, not one past it.
class PageWord : public qzsdk::IWord {
  public:
    PageWord(Position start, Position end, std::string text)
        : start_(start), end_(end), text_(std::move(text)) {}
    int getText(std::shared_ptr<qzds::SharedUnicodeBuf>& out) const override {
        out = std::make_shared<qzds::SharedUnicodeBuf>(
            reinterpret_cast<const unsigned char*>(text_.data()),
            static_cast<unsigned>(text_.size()));
        return 0;
    }
    int getStartPosition(Position& out) const override {
        out = start_;
        return 0;
    }
    int getEndPosition(Position& out) const override {
        out = end_;
        return 0;
    }
    bool isPrecededBySpace() const override { return true; }

  private:
    Position start_;
    Position end_;
    std::string text_;
};

// Words are the runs between blanks; a word's end is its last character.
class PageWords : public qzsdk::IWordIterator {
  public:
    // Builds the list once, in reading order: alpha 0 to 4, beta 6 to 9, gamma 11 to 15, delta 16
    // to 20, epsilon 22 to 28.
    PageWords() {
        for (const auto& line : pageLines()) {
            size_t i = 0;
            while (i < line.text.size()) {
                if (line.text[i] == ' ') {
                    ++i;
                    continue;
                }
                // The scan stops at a blank or at the end of the line, so a word never runs on
                // into the next line. Since j is one past the word, its last pid uses j - 1.
                size_t j = i;
                while (j < line.text.size() && line.text[j] != ' ') ++j;
                words_.push_back({line.firstPid + static_cast<unsigned>(i),
                                  line.firstPid + static_cast<unsigned>(j - 1),
                                  line.text.substr(i, j - i)});
                i = j;
            }
        }
    }
    int hasNext(bool& out) override {
        out = cursor_ < words_.size();
        return 0;
    }
    // The cursor stands between words: next returns the word after it and steps over, previous
    // steps back first. A next followed by a previous therefore returns the same word twice. At
    // either end the call returns 9 and does not move.
    int next(std::shared_ptr<qzsdk::IWord>& out) override {
        if (cursor_ >= words_.size()) return 9;
        out = make(words_[cursor_++]);
        return 0;
    }
    // Fetching several words at once is not offered; both forms return 15 and leave the cursor
    // alone.
    int next(int, std::vector<std::shared_ptr<qzsdk::IWord>>&) override { return 15; }
    int hasPrevious(bool& out) override {
        out = cursor_ > 0;
        return 0;
    }
    int previous(std::shared_ptr<qzsdk::IWord>& out) override {
        if (cursor_ == 0) return 9;
        out = make(words_[--cursor_]);
        return 0;
    }
    int previous(int, std::vector<std::shared_ptr<qzsdk::IWord>>&) override { return 15; }
    // Stops before the first word that ends at or after the position. Inside a word that is the
    // word itself; on a blank it is the following one, so pid 5 leads to beta. The image's pid
    // lies behind the last word and leaves nothing for next. An unknown position returns 13 and
    // keeps the cursor.
    int seek(const Position& position) override {
        unsigned pid = 0;
        if (!pidOf(position, pid)) return 13;
        cursor_ = 0;
        while (cursor_ < words_.size() && words_[cursor_].last < pid) ++cursor_;
        return 0;
    }
    int getText(const Position& start, const Position& end,
                std::shared_ptr<qzds::SharedUnicodeBuf>& out) override {
        unsigned a = 0, b = 0;
        if (!pidOf(start, a) || !pidOf(end, b)) return 13;
        std::string text;
        // Both ends are included. If the start lies after the end the loop does not run, and the
        // text is empty.
        for (unsigned pid = a; pid <= b; ++pid) {
            Position p;
            positionOf(pid, p);
            const PageLine* line = lineOf(p.getElementID());
            // The lines hold no blank at their ends, so one is put in when the text enters a new
            // line: pids 11 to 20 give "gamma delta". The first character asked for gets none,
            // even at offset 0.
            if (pid > a && p.getElementOffset().value() == 0) text += ' ';
            text += line->text[p.getElementOffset().value()];
        }
        out = std::make_shared<qzds::SharedUnicodeBuf>(
            reinterpret_cast<const unsigned char*>(text.data()),
            static_cast<unsigned>(text.size()));
        return 0;
    }
    // The extra buffer is ignored, and the result is the same as from the other form.
    int getText(const Position& start, const Position& end, const qzds::SharedUnicodeBuf&,
                std::shared_ptr<qzds::SharedUnicodeBuf>& out) override {
        return getText(start, end, out);
    }
    int seekBegin() override {
        cursor_ = 0;
        return 0;
    }
    // Behind the last word, so previous then returns epsilon.
    int seekEnd() override {
        cursor_ = words_.size();
        return 0;
    }
    // The first character of the word that next would return. The cursor is checked before it is
    // used as an index; behind the last word the answer is 13.
    int getPosition(Position& out) override {
        return cursor_ < words_.size() && positionOf(words_[cursor_].first, out) ? 0 : 13;
    }

  private:
    // Both pids are inclusive.
    struct Word {
        unsigned first;
        unsigned last;
        std::string text;
    };
    std::shared_ptr<qzsdk::IWord> make(const Word& w) const {
        Position a, b;
        positionOf(w.first, a);
        positionOf(w.last, b);
        return std::make_shared<PageWord>(a, b, w.text);
    }
    std::vector<Word> words_;
    size_t cursor_ = 0;
};

// A handle icon 40 pixels square at its natural size whose reference point is the middle of
// its top edge.
class HandleIcon : public qz::Icon {
  public:
    HandleIcon() { setNaturalSize(40.0, 40.0); }
    // Follows the current width, so the point stays in the middle when the icon is resized: 20 at
    // the natural size.
    double getAnchorX() const override { return 0.5 * getWidth(); }
    double getAnchorY() const override { return 0.0; }
    void draw(qz::__AbstractCanvas&, float, float) override {}
};

// Stands in for the view around a selection. Tests set the public fields before or between calls
// to switch features on and off, and the geometry methods answer from pageLines and kImageRect.
// Points come in as screen coordinates, and the hit tests take shiftX off first.
class PageContext : public qz::SelectionContext {
  public:
    bool darkBackground = false;
    bool withIcons = false;
    bool rendered = true;
    bool selectionOff = false;
    bool wordsAvailable = true;
    bool graphicalHighlights = false;
    bool multipage = true;
    // A page shown in a pan-and-zoom component (a width of 0: none) and its image's pixels.
    qz::Rectangle componentPage;
    qz::Rectangle componentImage;
    std::string multipageValue;
    float dpiValue = 100.0f;
    double shiftX = 0.0;  // the page's translation on screen
    // Elements the book knows but this page does not show; their positions still have pids, yet
    // pageHolds refuses them.
    std::set<ElementID> offPage;
    std::map<ElementID, std::string> writingModes;
    std::map<ElementID, int> directions;
    std::set<ElementID> horizontalInVertical;
    int scrollStops = 0;
    std::vector<qz::Callbacks::Navigation::Handler*> navigation;

    bool isPageRendered() const override { return rendered; }
    bool isPageSelectionOff() const override { return selectionOff; }
    bool hasRenderedPage() const override { return rendered; }
    bool pageHolds(const Position& p) const override {
        unsigned pid = 0;
        return pidOf(p, pid) && offPage.count(p.getElementID()) == 0;
    }
    Position pageFirstPosition() const override { return at(kFirstLine, 0); }
    // Offset 12 is the last character of the second line. The image has a pid behind it but is not
    // counted as the page's last position.
    Position pageLastPosition() const override { return at(kSecondLine, 12); }
    qz::GenericMatrix33<double> pageTransform() const override {
        return qz::GenericMatrix33<double>::translation(shiftX, 0.0);
    }
    // The rectangle is filled in either way; the return value says whether it may be used.
    bool pageViewport(qz::Rectangle& out) const override {
        out = {0.0f, 0.0f, 600.0f, 800.0f};
        return rendered;
    }

    int hitTestPoint(float x, float y, float radius, int, bool, Position& start,
                     Position& end) override {
        // From screen to page: with a shift of 50, a touch at 75 is x 25 on the page and falls on
        // character 2.
        x -= static_cast<float>(shiftX);
        if (x >= kImageRect.left() && x < kImageRect.right() && y >= kImageRect.top() &&
            y < kImageRect.bottom()) {
            start = end = imagePoint(x, y);
            return 1001;
        }
        for (const auto& line : pageLines()) {
            if (y < line.top - radius || y > line.top + kLineHeight + radius) continue;
            const float width = kCharWidth * static_cast<float>(line.text.size());
            if (x < -radius || x > width + radius) continue;
            // A touch within the radius but beside the text gets the nearest end of the line,
            // because offsetIn clamps x.
            start = end = at(line.element, offsetIn(line, x));
            return 1001;
        }
        return 1002;
    }
    int hitTestSelectable(float x, float y, Position& start, Position& end) override {
        x -= static_cast<float>(shiftX);
        const PageLine* best = &pageLines().front();
        for (const auto& line : pageLines())
            if (y >= line.top) best = &line;
        start = end = at(best->element, offsetIn(*best, x));
        return 1001;
    }
    // Answers for the image alone. The point is clamped to the frame, so a drag that leaves the
    // image stays on its edge: (250, 300) becomes 100 percent across and 50 percent down.
    int hitTestInElement(ElementID element, float x, float y, Position& out) override {
        if (element != kImage) return 1002;
        x -= static_cast<float>(shiftX);
        out = imagePoint(std::clamp(x, kImageRect.left(), kImageRect.right()),
                         std::clamp(y, kImageRect.top(), kImageRect.bottom()));
        return 1001;
    }
    bool customHighlightAt(float, float) override { return false; }

    // An unknown element returns an info that does not exist; the image exists but is not a text
    // line. Each text line is its own paragraph, with an inclusive last position.
    qz::SelectionContainerInfo containerAt(const Position& p) override {
        qz::SelectionContainerInfo info;
        if (p.getElementID() == kImage) {
            info.exists = true;
            return info;
        }
        const PageLine* line = lineOf(p.getElementID());
        if (!line) return info;
        info.exists = true;
        info.textLine = true;
        info.paragraphFirst = at(line->element, 0);
        info.paragraphLast = at(line->element, static_cast<unsigned>(line->text.size() - 1));
        // Looking before indexing keeps the map from gaining empty entries and leaves the default
        // in place for lines without a setting.
        if (writingModes.count(line->element)) info.writingMode = writingModes[line->element];
        if (directions.count(line->element)) info.direction = directions[line->element];
        // The first and last positions of the run are set in this case alone; here the run covers
        // the whole line.
        if (horizontalInVertical.count(line->element)) {
            info.horizontalInVertical = true;
            info.first = info.paragraphFirst;
            info.last = info.paragraphLast;
        }
        return info;
    }
    // Gives one rectangle per text line that the range touches, and the indexes of those holding
    // its two ends. False means that the page is not rendered; a range that cannot be resolved
    // returns true with no rectangles.
    bool rangeRects(const Position& from, const Position& to, std::vector<qz::Rectangle>& out,
                    int32_t& startIndex, int32_t& endIndex) override {
        out.clear();
        startIndex = endIndex = 0;
        if (!rendered) return false;
        double x1, y1, x2, y2;
        // Two points in the image span a single rectangle, and both indexes stay 0. From (25, 25)
        // to (75, 50) percent it runs from x 50 to 150 and from y 250 to 300.
        if (from.getElementOffset().asPoint(x1, y1) && to.getElementOffset().asPoint(x2, y2)) {
            out.push_back(
                qz::Rectangle::fromCorners(imageX(x1), imageY(y1), imageX(x2), imageY(y2)));
            return true;
        }
        unsigned a = 0, b = 0;
        // A reversed range is not swapped; it gives an empty result.
        if (!pidOf(from, a) || !pidOf(to, b) || a > b) return true;
        for (const auto& line : pageLines()) {
            const unsigned last = line.firstPid + static_cast<unsigned>(line.text.size()) - 1;
            if (b < line.firstPid || a > last) continue;
            const unsigned s = std::max(a, line.firstPid) - line.firstPid;
            const unsigned e = std::min(b, last) - line.firstPid;
            // Taken before the rectangle is added, so the size is the index this line's rectangle
            // is about to get.
            if (a >= line.firstPid && a <= last) startIndex = static_cast<int32_t>(out.size());
            if (b >= line.firstPid && b <= last) endIndex = static_cast<int32_t>(out.size());
            out.push_back({kCharWidth * static_cast<float>(s), line.top,
                           kCharWidth * static_cast<float>(e - s + 1), kLineHeight});
        }
        return true;
    }
    // Appends to the output without clearing it, unlike rangeRects. The second value of a range is
    // used as a number of characters: 6 and 4 give x 60 and width 40. Elements that are not text
    // lines are skipped.
    bool setRects(const qzsdk::__PositionSet& positions, std::vector<qz::Rectangle>& out) override {
        for (const auto& [element, range] : positions.ranges()) {
            const PageLine* line = lineOf(element);
            if (!line) continue;
            out.push_back({kCharWidth * static_cast<float>(range.first.value()), line->top,
                           kCharWidth * static_cast<float>(range.second.value()), kLineHeight});
        }
        return true;
    }
    bool canOpenInViewer(const Position&, const Position&) override { return false; }
    bool imageFrame(ElementID element, qz::Rectangle& image, qz::Rectangle& visible) override {
        if (element != kImage) return false;
        image = kImageRect;
        visible = {0.0f, 0.0f, 600.0f, 800.0f};
        return true;
    }
    // A moved area sees the image zoomed by this factor about the page's origin.
    float componentZoom = 1.0f;
    bool zoomedImageFrame(ElementID element, qz::Rectangle& image,
                          qz::Rectangle& visible) override {
        if (!imageFrame(element, image, visible)) return false;
        // Scales the position along with the size, as the zoom is about the page's origin: a
        // factor of 2 gives (0, 400) with 400 by 400. The visible area is not zoomed.
        image = {image.x * componentZoom, image.y * componentZoom, image.width * componentZoom,
                 image.height * componentZoom};
        return true;
    }
    bool componentPageFit(ElementID element, float& pageWidth, float& pageHeight,
                          float& imageWidth, float& imageHeight) override {
        // A component page of width 0, the default, means that the image is not shown in such a
        // component; the outputs are then left alone.
        if (element != kImage || componentPage.width == 0.0f) return false;
        pageWidth = componentPage.width;
        pageHeight = componentPage.height;
        imageWidth = componentImage.width;
        imageHeight = componentImage.height;
        return true;
    }

    std::shared_ptr<qzsdk::IBookPositionInfo> positionInfo() override {
        return std::make_shared<PagePositions>();
    }
    // A new iterator per call, so callers do not share a cursor. Null plays a book without words.
    std::shared_ptr<qzsdk::IWordIterator> createWordIterator() override {
        return wordsAvailable ? std::make_shared<PageWords>() : nullptr;
    }
    bool usesGraphicalHighlights() override { return graphicalHighlights; }
    // The key is ignored, so any question gets the value the test has set.
    std::string metadataValue(const char*) override { return multipageValue; }
    bool supportsMultipageSelection() override { return multipage; }
    bool isMainView() override { return true; }
    float dpi() override { return dpiValue; }
    bool isDarkBackground() override { return darkBackground; }
    std::shared_ptr<qz::Icon> handleIcon(uint32_t) override {
        return withIcons ? std::make_shared<HandleIcon>() : nullptr;
    }
    void stopScrollAnimation() override { ++scrollStops; }
    void addNavigationHandler(qz::Callbacks::Navigation::Handler* handler) override {
        navigation.push_back(handler);
    }
    // Drops every entry of this handler, also if it was added twice; one that is not in the list
    // changes nothing. Tests can look at the vector to see who is still registered.
    void removeNavigationHandler(qz::Callbacks::Navigation::Handler* handler) override {
        navigation.erase(std::remove(navigation.begin(), navigation.end(), handler),
                         navigation.end());
    }

    // Screen x of a character's middle, and of a line's middle.
    static float charX(unsigned offset) { return kCharWidth * static_cast<float>(offset) + 5.0f; }
    // Meant for the two line elements, since lineOf has no line for others. The second line gives
    // 130 + 10 = 140.
    static float lineY(ElementID element) { return lineOf(element)->top + 10.0f; }

  private:
    static unsigned offsetIn(const PageLine& line, float x) {
        // The upper limit is one pixel short of the line's end. With 16 characters x stays at or
        // below 159, which gives offset 15; 160 would give 16, one past the text. A negative x
        // gives 0.
        const float clamped =
            std::clamp(x, 0.0f, kCharWidth * static_cast<float>(line.text.size()) - 1.0f);
        return static_cast<unsigned>(clamped / kCharWidth);
    }
    // Image positions are percentages of the frame, not pixels: the page point (50, 300) becomes
    // 25 across and 50 down. imageX and imageY turn them back into page coordinates.
    static Position imagePoint(float x, float y) {
        return Position(kImage,
                        qzsdk::ElementOffset((x - kImageRect.x) / kImageRect.width * 100.0,
                                             (y - kImageRect.y) / kImageRect.height * 100.0));
    }
    static float imageX(double percent) {
        return kImageRect.x + static_cast<float>(percent / 100.0) * kImageRect.width;
    }
    static float imageY(double percent) {
        return kImageRect.y + static_cast<float>(percent / 100.0) * kImageRect.height;
    }
};

// Records the listener calls as letters: s started, u updated, f finalized.
class RecordingListener : public qz::ISelectionListener {
  public:
    // Appending keeps the order as well as the number of calls, so a test can compare a whole
    // gesture with a string such as "suuf".
    void selectionStarted(qz::ISelectionHandler*) override { calls += 's'; }
    void selectionUpdated(qz::ISelectionHandler*) override { calls += 'u'; }
    void selectionFinalized(qz::ISelectionHandler*) override { calls += 'f'; }
    std::string calls;
};

}  // namespace selection_test
