// The retained vector-graphics objects: surfaces holding paths, rectangles and groups, each with
// its own paint style, clip, dash, scale and transform, drawn onto a canvas; and the flat command
// lists (move, line, quadratic, cubic, close) that carry path data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "qz/graphics/Canvas.h"
#include "qz/graphics/Geometry.h"

namespace qz {

// Command codes of a path command list; each is stored as a float and followed by its operands.
enum ZRVCommand : int {
    kZRVMoveTo = 0,
    kZRVLineTo = 1,
    kZRVQuadTo = 2,
    kZRVCurveTo = 3,
    kZRVClose = 4,
};

// Paint modes of a shape: the values of the canvas's paintPath.
using ZRVPaintMode = int;

using ZRVCommandList = std::vector<float>;

// A dash pattern. The lengths are allocated with malloc and released with free.
struct ZRVDash {
    float* lengths = nullptr;
    float offset = 0.0f;
    int count = 0;

    ZRVDash() = default;
    // Copies `count` lengths; an empty pattern when they cannot be had.
    ZRVDash(const float* values, int count, float offset);
    ~ZRVDash();
    ZRVDash(const ZRVDash&) = delete;
    ZRVDash& operator=(const ZRVDash&) = delete;
};

// What the caller of draw passes: the paint mode, and a colour that replaces the fill colour
// when its alpha byte is not 0.
struct ZRVDrawContext {
    ZRVPaintMode paintMode = kPaintNone;
    uint32_t color = 0;
};

// The transform every object without one of its own refers to.
const GenericMatrix33<double>& zrvSharedIdentity();

class ZRVShape {
  public:
    enum Type : int {
        kPath = 0,
        kRectangle = 1,
        kGroup = 3,
        kContent = 4,  // shapes that place content of the layout
    };

    ZRVShape() = default;
    ZRVShape(const ZRVShape&) = delete;
    ZRVShape& operator=(const ZRVShape&) = delete;

    virtual int shapeType() const = 0;
    virtual ~ZRVShape();
    virtual void draw(__AbstractCanvas& canvas, const ZRVDrawContext& context) = 0;
    // Computes the shape's position; only content shapes have one to compute.
    virtual void place() {}

    // An identity keeps an object without a transform of its own so, and resets an own one.
    void setTransform(const GenericMatrix33<double>& matrix);
    const GenericMatrix33<double>& transform() const;
    bool ownsTransform() const { return m_transform != nullptr; }

    void setDash(const float* lengths, int count, float offset);
    const ZRVDash* dash() const { return m_dash.get(); }

    uint32_t strokeColor = 0xFF000000u;  // applied only when its alpha byte is not 0
    uint32_t fillColor = 0xFFFFFFFFu;
    float strokeWidth = 0.0f;
    float miterLimit = 4.0f;
    ZRVPaintMode paintMode = kPaintNone;
    int lineCap = 0;   // 0 butt, 1 round, 2 square
    int lineJoin = 0;  // 0 miter, 1 round, 2 bevel
    float scale = 1.0f;
    std::shared_ptr<AbstractPath> clipPath;
    int clipRule = 1;  // 2 even-odd, anything else non-zero winding

  private:
    std::unique_ptr<ZRVDash> m_dash;
    std::unique_ptr<GenericMatrix33<double>> m_transform;
};

class ZRVRectangle : public ZRVShape {
  public:
    ZRVRectangle(float x, float y, float width, float height)
        : x(x), y(y), width(width), height(height) {}
    int shapeType() const override { return kRectangle; }
    // Modes 1 (fill), 3 (stroke) and 4 (fill, then stroke); nothing for the others.
    void draw(__AbstractCanvas& canvas, const ZRVDrawContext& context) override;

    float x;
    float y;
    float width;
    float height;
};

// A path given as a command list, turned into a canvas path object when first drawn.
class ZRVPath : public ZRVShape {
  public:
    explicit ZRVPath(std::shared_ptr<ZRVCommandList> commands);
    ~ZRVPath() override;
    int shapeType() const override { return kPath; }
    void draw(__AbstractCanvas& canvas, const ZRVDrawContext& context) override;

    // A missing or empty list is ignored; otherwise the built path is dropped and rebuilt from
    // the new list on the next draw.
    void setCommands(std::shared_ptr<ZRVCommandList> commands);
    // The command list; once the path is built, an empty list.
    std::shared_ptr<ZRVCommandList> getCommands();
    // The path object for a graphics-context type, built from the commands on first use.
    AbstractPath* buildPath(AbstractGC::GCType type);
    bool isBuilt() const;

  private:
    AbstractPath* buildPathLocked(AbstractGC::GCType type);

    std::shared_ptr<ZRVCommandList> m_commands;
    std::unique_ptr<AbstractPath> m_built;
    mutable std::mutex m_mutex;
};

// Shapes drawn with the group's style, transform and scale; their own are not applied.
class ZRVGroup : public ZRVShape {
  public:
    ZRVGroup() = default;
    explicit ZRVGroup(std::vector<std::shared_ptr<ZRVShape>> children)
        : m_children(std::move(children)) {}
    int shapeType() const override { return kGroup; }
    void draw(__AbstractCanvas& canvas, const ZRVDrawContext& context) override;
    void addChild(const std::shared_ptr<ZRVShape>& child) { m_children.push_back(child); }
    const std::vector<std::shared_ptr<ZRVShape>>& children() const { return m_children; }

  private:
    std::vector<std::shared_ptr<ZRVShape>> m_children;
};

// Anything that holds shapes.
class ZRVObject {
  public:
    virtual ~ZRVObject() = default;
    virtual int childCount() const = 0;
    // Null when the index is out of range.
    virtual ZRVShape* childAt(unsigned index) const = 0;
    virtual float scaleFactor() const = 0;
    virtual float width() const = 0;
    virtual float height() const = 0;
};

class ZRVSurface : public ZRVObject {
  public:
    explicit ZRVSurface(float width = 0.0f, float height = 0.0f)
        : m_width(width), m_height(height) {}
    ZRVSurface(const ZRVSurface&) = delete;
    ZRVSurface& operator=(const ZRVSurface&) = delete;

    int childCount() const override { return static_cast<int>(m_children.size()); }
    ZRVShape* childAt(unsigned index) const override;
    float scaleFactor() const override { return 1.0f; }
    float width() const override { return m_width; }
    float height() const override { return m_height; }

    // Takes the shape over (the caller's pointer becomes null) and returns it.
    virtual ZRVShape* addChild(std::unique_ptr<ZRVShape>& shape);
    // Index 0 and indexes past the end change nothing.
    virtual void removeChildAt(unsigned index);
    virtual void draw(__AbstractCanvas& canvas, const ZRVDrawContext& context);

    // Both the stroke and the fill colour of every child.
    void setChildColors(uint32_t color);
    ZRVShape* lastChild() const;
    void setTransform(const GenericMatrix33<double>& matrix);
    const GenericMatrix33<double>& transform() const;
    bool ownsTransform() const { return m_transform != nullptr; }

  private:
    float m_width;
    float m_height;
    std::vector<std::unique_ptr<ZRVShape>> m_children;
    std::unique_ptr<GenericMatrix33<double>> m_transform;
};

// A surface that may wait for its content: it is not ready until marked so.
class ZRVImage : public ZRVSurface {
  public:
    // With `tracksReadiness` the image starts not ready; without, it never reports so.
    explicit ZRVImage(float width = 0.0f, float height = 0.0f, bool tracksReadiness = false);
    virtual void markReady();
    virtual bool isNotReady() const;

  private:
    std::unique_ptr<bool> m_ready;
};

std::unique_ptr<ZRVRectangle> makeRectangle(float x, float y, float width, float height);
// A rectangle when the list describes an axis-aligned one, otherwise a path over the list.
std::unique_ptr<ZRVShape> makeShape(std::shared_ptr<ZRVCommandList> commands);
// A path of four cubic quarters.
std::unique_ptr<ZRVShape> makeCircle(float cx, float cy, float radius);
// The command list of that circle (32 floats).
ZRVCommandList circleCommands(float cx, float cy, float radius);

// Replays a command list into a path, every coordinate multiplied by its axis's scale. Stops at
// an unknown code or at a command whose operands would run past the end.
void runPathCommands(const float* values, size_t count, AbstractPath& path, float sx, float sy);

// True when the list is a closed axis-aligned rectangle of three or four lines.
bool detectRectangle(const ZRVCommandList& commands, Rectangle& rect);

// Sets the shape's clip, colours and line style on the canvas.
void applyStyle(const ZRVShape& shape, __AbstractCanvas& canvas);
// Draws one shape with its transform, scale and style inside save/restore.
void drawShape(ZRVShape& shape, __AbstractCanvas& canvas, const ZRVDrawContext& context);

}  // namespace qz
