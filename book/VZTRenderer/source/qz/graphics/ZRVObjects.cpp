// Vector-graphics objects: shape styles and transforms, drawing of rectangles, paths, groups
// and surfaces, and the path command lists.
#include "qz/graphics/ZRVObjects.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "qz/graphics/CairoResources.h"

namespace qz {

namespace {

// Floats a command takes, its code included; 0 for a code outside the table.
size_t commandSize(int code) {
    // Each size is one float for the code plus two per point, so a cubic with three points takes 1
    // + 6 = 7. A real command never has size 0, which lets both list walkers use 0 as their stop
    // sign.
    switch (code) {
        case kZRVMoveTo:
        case kZRVLineTo:
            return 3;
        case kZRVQuadTo:
            return 5;
        case kZRVCurveTo:
            return 7;
        case kZRVClose:
            return 1;
        default:
            return 0;
    }
}

int commandCode(float value) {
    // Codes are read by truncation; values no int holds are no command.
    if (!(value > -2.0f && value < 64.0f)) return -1;
    // The range test above has to come first, because converting a float that int cannot hold is
    // undefined; NaN fails both comparisons and also gives -1. Truncation means 3.9 reads as 3 and
    // -0.5 as 0, a move.
    return static_cast<int>(value);
}

bool hasAlpha(uint32_t color) {
    return (color >> 24) != 0;
}

// Shared by shapes and surfaces.
void setOwnTransform(std::unique_ptr<GenericMatrix33<double>>& own,
                     const GenericMatrix33<double>& matrix) {
    // Only the tag is tested, not the elements. An own matrix is overwritten rather than freed, so
    // ownsTransform stays true after a reset and drawShape still passes the identity to the
    // canvas.
    if (matrix.type == kMatrixIdentity) {
        if (own) *own = zrvSharedIdentity();
        return;
    }
    if (!own) own = std::make_unique<GenericMatrix33<double>>(zrvSharedIdentity());
    *own = matrix;
}

// Restores the canvas when the drawing scope ends, also when an exception passes.
class SavedCanvas {
  public:
    explicit SavedCanvas(__AbstractCanvas& canvas) : m_canvas(canvas) { m_canvas.save(); }
    ~SavedCanvas() { m_canvas.restore(); }
    // A copy would call restore a second time for a single save and unbalance the canvas's state
    // stack.
    SavedCanvas(const SavedCanvas&) = delete;
    SavedCanvas& operator=(const SavedCanvas&) = delete;

  private:
    __AbstractCanvas& m_canvas;
};

}  // namespace

const GenericMatrix33<double>& zrvSharedIdentity() {
    return GenericMatrix33<double>::identity();
}

// ---- Dash ----

ZRVDash::ZRVDash(const float* values, int n, float dashOffset) : offset(dashOffset) {
    // On this return and the one after a failed malloc, count stays 0 and lengths stays null. The
    // count is set last, so a non-zero count implies that the array exists.
    if (values == nullptr || n <= 0) return;
    lengths = static_cast<float*>(std::malloc(sizeof(float) * static_cast<size_t>(n)));
    if (lengths == nullptr) return;
    std::memcpy(lengths, values, sizeof(float) * static_cast<size_t>(n));
    count = n;
}

ZRVDash::~ZRVDash() {
    std::free(lengths);
}

// ---- Shape ----

ZRVShape::~ZRVShape() = default;

void ZRVShape::setTransform(const GenericMatrix33<double>& matrix) {
    setOwnTransform(m_transform, matrix);
}

const GenericMatrix33<double>& ZRVShape::transform() const {
    // The reference to an own matrix follows later setTransform calls, since they write in place.
    // One taken while the shape had no matrix keeps pointing at the shared identity.
    return m_transform ? *m_transform : zrvSharedIdentity();
}

void ZRVShape::setDash(const float* lengths, int count, float offset) {
    // The previous pattern is replaced even when the new one turns out empty. dash() is then
    // non-null with count 0, which is why applyStyle tests the contents as well as the pointer.
    m_dash = std::make_unique<ZRVDash>(lengths, count, offset);
}

void applyStyle(const ZRVShape& shape, __AbstractCanvas& canvas) {
    // The clip is set on the canvas as it stands, after drawShape has applied transform and scale.
    // It has no undo here, so callers rely on a surrounding save and restore.
    if (shape.clipPath) canvas.clipToPath(shape.clipPath.get(), shape.clipRule);
    canvas.setColor(shape.fillColor);
    canvas.setLineCap(shape.lineCap);
    canvas.setLineJoin(shape.lineJoin);
    canvas.setMiterLimit(shape.miterLimit);
    const ZRVDash* dash = shape.dash();
    if (dash != nullptr && dash->lengths != nullptr && dash->count > 0) {
        canvas.setDash(dash->lengths, dash->count, dash->offset);
    }
    // Stroke colour and width are set together or not at all; with alpha byte 0 the canvas keeps
    // the values it had.
    if (hasAlpha(shape.strokeColor)) {
        canvas.setStrokeColor(shape.strokeColor);
        canvas.setLineWidth(shape.strokeWidth);
    }
}

void drawShape(ZRVShape& shape, __AbstractCanvas& canvas, const ZRVDrawContext& context) {
    SavedCanvas saved(canvas);
    if (shape.ownsTransform()) canvas.transform(shape.transform());
    canvas.scale(shape.scale, shape.scale);
    applyStyle(shape, canvas);
    // This must follow applyStyle, which would otherwise put the shape's own fill colour back over
    // the caller's.
    if (hasAlpha(context.color)) canvas.setColor(context.color);
    // The shape's own paint mode replaces the one in the caller's context; only the colour is
    // passed on.
    shape.draw(canvas, ZRVDrawContext{shape.paintMode, context.color});
}

// ---- Rectangle ----

void ZRVRectangle::draw(__AbstractCanvas& canvas, const ZRVDrawContext& context) {
    canvas.addRectangle(x, y, width, height);
    switch (context.paintMode) {
        case kPaintFillNonZero:
            canvas.fill();
            break;
        case kPaintStroke:
            canvas.stroke();
            break;
        case kPaintFillNonZeroStroke:
            // Fill and stroke are two separate passes: the style is set and the rectangle added
            // again before the stroke.
            canvas.fill();
            applyStyle(*this, canvas);
            canvas.addRectangle(x, y, width, height);
            canvas.stroke();
            break;
        default:
            break;
    }
}

std::unique_ptr<ZRVRectangle> makeRectangle(float x, float y, float width, float height) {
    return std::make_unique<ZRVRectangle>(x, y, width, height);
}

// ---- Path ----

ZRVPath::ZRVPath(std::shared_ptr<ZRVCommandList> commands) {
    setCommands(std::move(commands));
}

ZRVPath::~ZRVPath() {
    std::lock_guard lock(m_mutex);
    m_built.reset();
    m_commands.reset();
}

void ZRVPath::setCommands(std::shared_ptr<ZRVCommandList> commands) {
    // The current path or list survives a null or empty argument. The new list is shared, not
    // copied, so changes the caller makes to it before the first build end up in the path.
    if (!commands || commands->empty()) return;
    std::lock_guard lock(m_mutex);
    // Without this reset, buildPathLocked would find the old path and discard the new commands.
    m_built.reset();
    m_commands = std::move(commands);
}

std::shared_ptr<ZRVCommandList> ZRVPath::getCommands() {
    std::lock_guard lock(m_mutex);
    // Path objects cannot be walked back into commands: a built path answers an empty list.
    if (!m_commands) m_commands = std::make_shared<ZRVCommandList>();
    return m_commands;
}

bool ZRVPath::isBuilt() const {
    std::lock_guard lock(m_mutex);
    return m_built != nullptr;
}

AbstractPath* ZRVPath::buildPath(AbstractGC::GCType type) {
    // The mutex is not recursive, so code already holding it, such as draw, must call
    // buildPathLocked instead. The returned pointer stays owned by this object and dies with it or
    // at the next effective setCommands.
    std::lock_guard lock(m_mutex);
    return buildPathLocked(type);
}

AbstractPath* ZRVPath::buildPathLocked(AbstractGC::GCType type) {
    // The type matters only for the first build; later calls return the existing path whatever
    // type they pass.
    if (!m_built) {
        m_built = createPath(type);
        if (m_built && m_commands) {
            runPathCommands(m_commands->data(), m_commands->size(), *m_built, 1.0f, 1.0f);
        }
    }
    m_commands.reset();
    return m_built.get();
}

void ZRVPath::draw(__AbstractCanvas& canvas, const ZRVDrawContext& context) {
    canvas.newPath();
    {
        // The lock spans both building and adding, so setCommands on another thread cannot destroy
        // the path between the two steps. It is released before painting.
        std::lock_guard lock(m_mutex);
        if (AbstractPath* path = buildPathLocked(canvas.graphicsContext().type())) {
            canvas.addPath(path, 0.0f, 0.0f);
        }
    }
    canvas.paintPath(context.paintMode);
}

// ---- Group ----

void ZRVGroup::draw(__AbstractCanvas& canvas, const ZRVDrawContext& context) {
    for (const auto& child : m_children) {
        // Calling draw directly, not drawShape, is what leaves out the child's own style and
        // transform. The group's paint mode reaches the child through the context, also through
        // nested groups. The group's addChild accepts null, hence the test.
        if (child) child->draw(canvas, context);
    }
}

// ---- Surface ----

ZRVShape* ZRVSurface::childAt(unsigned index) const {
    return index < m_children.size() ? m_children[index].get() : nullptr;
}

ZRVShape* ZRVSurface::addChild(std::unique_ptr<ZRVShape>& shape) {
    // Refusing null here keeps every stored child non-null, which setChildColors relies on. The
    // returned pointer survives growth of the vector, because the shape itself stays where it is
    // on the heap.
    if (!shape) return nullptr;
    m_children.push_back(std::move(shape));
    return m_children.back().get();
}

void ZRVSurface::removeChildAt(unsigned index) {
    if (index == 0 || index >= m_children.size()) return;
    // The shape is destroyed and later children move down by one: after removing index 1 of three,
    // the former index 2 answers at 1.
    m_children.erase(m_children.begin() + index);
}

void ZRVSurface::draw(__AbstractCanvas& canvas, const ZRVDrawContext& context) {
    SavedCanvas saved(canvas);
    // The surface's transform is set once, before the children, and each drawShape nests its own
    // save and restore inside it, so no child's state reaches the next.
    if (m_transform) canvas.transform(*m_transform);
    for (const auto& child : m_children) {
        if (child) drawShape(*child, canvas, context);
    }
}

void ZRVSurface::setChildColors(uint32_t color) {
    for (const auto& child : m_children) {
        // The alpha byte is overwritten too, so a colour with alpha 0 stops applyStyle from
        // setting a stroke. Shapes inside a group keep their colours, as only direct children are
        // visited.
        child->strokeColor = color;
        child->fillColor = color;
    }
}

ZRVShape* ZRVSurface::lastChild() const {
    return m_children.empty() ? nullptr : m_children.back().get();
}

void ZRVSurface::setTransform(const GenericMatrix33<double>& matrix) {
    setOwnTransform(m_transform, matrix);
}

const GenericMatrix33<double>& ZRVSurface::transform() const {
    return m_transform ? *m_transform : zrvSharedIdentity();
}

// ---- Image ----

ZRVImage::ZRVImage(float width, float height, bool tracksReadiness) : ZRVSurface(width, height) {
    // The pointer gives three states: null never waits, false is waiting, true is ready. Without
    // tracking, markReady therefore has no effect.
    if (tracksReadiness) m_ready = std::make_unique<bool>(false);
}

void ZRVImage::markReady() {
    if (m_ready) *m_ready = true;
}

bool ZRVImage::isNotReady() const {
    return m_ready && !*m_ready;
}

// ---- Command lists ----

void runPathCommands(const float* values, size_t count, AbstractPath& path, float sx, float sy) {
    if (values == nullptr || count == 0) return;
    path.newPath();
    size_t i = 0;
    while (i < count) {
        const int code = commandCode(values[i]);
        const size_t size = commandSize(code);
        // Since i < count, the subtraction cannot wrap. For the list 0, 5, 6, 1, 9 the move is
        // replayed, then the line needs 3 floats with only 2 left, so the path keeps just the
        // move.
        if (size == 0 || size > count - i) return;
        const float* v = values + i + 1;
        switch (code) {
            case kZRVMoveTo:
                path.moveTo(sx * v[0], sy * v[1]);
                break;
            case kZRVLineTo:
                path.lineTo(sx * v[0], sy * v[1]);
                break;
            case kZRVQuadTo:
                path.quadTo(sx * v[0], sy * v[1], sx * v[2], sy * v[3]);
                break;
            case kZRVCurveTo:
                path.curveTo(sx * v[0], sy * v[1], sx * v[2], sy * v[3], sx * v[4], sy * v[5]);
                break;
            default:
                path.closePath();
                break;
        }
        i += size;
    }
}

bool detectRectangle(const ZRVCommandList& commands, Rectangle& rect) {
    // The result is cleared first, so a false return leaves an all-zero rectangle, not the
    // caller's old values.
    rect = Rectangle{};
    float startX = 0.0f, startY = 0.0f, prevX = 0.0f, prevY = 0.0f;
    float otherX = 0.0f, otherY = 0.0f;
    bool haveOtherX = false, haveOtherY = false;
    float width = 0.0f, height = 0.0f;
    int lines = 0;
    const size_t count = commands.size();
    size_t i = 0;
    while (i < count) {
        const int code = commandCode(commands[i]);
        const size_t size = commandSize(code);
        if (size == 0 || size > count - i) return false;
        const float* v = commands.data() + i + 1;
        if (code == kZRVMoveTo) {
            startX = prevX = v[0];
            startY = prevY = v[1];
        } else if (code == kZRVLineTo) {
            const float x = v[0], y = v[1];
            // The comparison is exact, so a slightly slanted line is rejected, and so is one with
            // NaN coordinates.
            if (!(x == prevX || y == prevY)) return false;
            ++lines;
            if (x != startX) {
                width = std::fabs(startX - x);
                otherX = x;
                haveOtherX = true;
            }
            if (y != startY) {
                height = std::fabs(startY - y);
                otherY = y;
                haveOtherY = true;
            }
            prevX = x;
            prevY = y;
        } else if (code == kZRVClose) {
            if (i + size != count) return false;
            // With three lines the close draws the fourth side, which must itself be horizontal or
            // vertical; with four the last line must already end at the start. Move 10,20, lines
            // to 40,20, 40,60 and 10,60, then close gives x 10, y 20, width 30, height 40.
            const bool closes = lines == 3   ? (prevX == startX || prevY == startY)
                                : lines == 4 ? (prevX == startX && prevY == startY)
                                             : false;
            if (!closes) return false;
            // The start may be any corner, so the smaller coordinate becomes the origin. If no
            // line left the start's x, startX is used and the width stays 0.
            rect.x = haveOtherX ? std::min(startX, otherX) : startX;
            rect.y = haveOtherY ? std::min(startY, otherY) : startY;
            rect.width = width;
            rect.height = height;
            return true;
        } else {
            return false;
        }
        i += size;
    }
    // Running out of commands without a close is not a rectangle, even if the last line returned
    // to the start.
    return false;
}

std::unique_ptr<ZRVShape> makeShape(std::shared_ptr<ZRVCommandList> commands) {
    Rectangle rect;
    if (commands && detectRectangle(*commands, rect)) {
        // The command list is not kept in this case, so callers must check shapeType before
        // treating the result as a ZRVPath.
        return makeRectangle(rect.x, rect.y, rect.width, rect.height);
    }
    return std::make_unique<ZRVPath>(std::move(commands));
}

ZRVCommandList circleCommands(float cx, float cy, float r) {
    // This is the distance of the control points from the ends of each quarter. For r = 10 it is
    // about 5.52, so the first curve runs from (cx + 10, cy) by way of (cx + 10, cy + 5.52) and
    // (cx + 5.52, cy + 10) to (cx, cy + 10).
    const float k = 0.5522848f * r;
    const float move = kZRVMoveTo, cubic = kZRVCurveTo, close = kZRVClose;
    return {move,  cx + r, cy,                                      //
            cubic, cx + r, cy + k, cx + k, cy + r, cx,     cy + r,  //
            cubic, cx - k, cy + r, cx - r, cy + k, cx - r, cy,      //
            cubic, cx - r, cy - k, cx - k, cy - r, cx,     cy - r,  //
            cubic, cx + k, cy - r, cx + r, cy - k, cx + r, cy,      //
            close};
}

std::unique_ptr<ZRVShape> makeCircle(float cx, float cy, float radius) {
    // Rectangle detection gives up at the first cubic, so the result is a ZRVPath, even for radius
    // 0.
    return makeShape(std::make_shared<ZRVCommandList>(circleCommands(cx, cy, radius)));
}

}  // namespace qz
