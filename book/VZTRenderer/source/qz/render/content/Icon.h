// The small pictures the renderer draws itself (buttons, handles, marks): a natural size, a
// scale and a rotation, drawn at a point. Built-in icons are shared through one process-wide
// cache; every icon carries the mutex its callers hold while they change and draw it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "qz/graphics/Geometry.h"

namespace qz {

class __AbstractCanvas;

class Icon {
  public:
    // Built-in indexes run from 0 to kBuiltinCount - 1.
    static constexpr uint32_t kBuiltinCount = 29;

    Icon() = default;
    Icon(const Icon&) = delete;
    Icon& operator=(const Icon&) = delete;
    virtual ~Icon() = default;

    // The drawn size: the natural size times the scale.
    virtual double getWidth() const { return naturalWidth_ * scale_; }
    virtual double getHeight() const { return naturalHeight_ * scale_; }
    // Scales the icon to the width (height); nothing while the natural size is 0.
    void setWidth(double width) {
        if (naturalWidth_ != 0.0) setScale(width / naturalWidth_);
    }
    void setHeight(double height) {
        if (naturalHeight_ != 0.0) setScale(height / naturalHeight_);
    }
    virtual void setScale(double scale) { scale_ = scale; }
    virtual double getScale() const { return scale_; }
    // The hot spot of the picture, scaled; 0 for icons without one.
    virtual double getAnchorX() const { return 0.0; }
    virtual double getAnchorY() const { return 0.0; }
    // 0 for a raster picture, 1 for a vector one.
    virtual int getKind() const { return 0; }
    // Turns the icon about its origin by whole degrees.
    virtual void setRotation(double degrees);
    // Lengthens the part of the picture that follows a selection (a handle's stem); nothing
    // for icons without one.
    virtual void setExtent(double length) { (void)length; }
    virtual void draw(__AbstractCanvas& canvas, float x, float y) = 0;
    // An icon of its own with the same picture (shared, never changed) and settings; empty for
    // icons that cannot be copied.
    virtual std::shared_ptr<Icon> clone() const { return nullptr; }
    // 1 for an icon that can be recoloured (a vector picture), 0 for one that cannot.
    virtual int getTintKind() const { return 0; }
    // Recolours a tintable icon (0xAARRGGBB); nothing for the others.
    virtual void setColor(uint32_t color) { (void)color; }

    double getNaturalWidth() const { return naturalWidth_; }
    double getNaturalHeight() const { return naturalHeight_; }
    const GenericMatrix33<double>& getTransform() const { return transform_; }
    void setTransform(const GenericMatrix33<double>& transform) { transform_ = transform; }
    std::mutex& mutex() { return mutex_; }

    // The built-in icon of the index, built from the resource books on first use; each caller
    // gets an icon of its own over the shared picture, so that changing its scale or rotation
    // touches no other holder. Empty for an index past the table or when no resource book
    // holds a usable picture.
    static std::shared_ptr<Icon> getBuiltinIcon(uint32_t index, int graphicsContextType);
    // Opens the book at the path and adds it to the icon resource books (see
    // IconResourceBooks.h); with reload, every built-in icon is built again on next use. False
    // for a null path, a path that does not open as a book, or a book without content.
    static bool addResourceBook(const char* path, bool reload);

  protected:
    // Copies the natural size, scale and transform of another icon.
    void copySettingsFrom(const Icon& other) {
        naturalWidth_ = other.naturalWidth_;
        naturalHeight_ = other.naturalHeight_;
        scale_ = other.scale_;
        transform_ = other.transform_;
    }
    void setNaturalSize(double width, double height) {
        naturalWidth_ = width;
        naturalHeight_ = height;
    }
    // Enters a built icon into the cache under its index; false for an index past the table.
    static bool cacheBuiltinIcon(uint32_t index, std::shared_ptr<Icon> icon);

  private:
    double naturalWidth_ = 0.0;
    double naturalHeight_ = 0.0;
    double scale_ = 1.0;
    GenericMatrix33<double> transform_;
    std::mutex mutex_;
};

// Empties the cache of built-in icons; false when it held none.
bool clearIconCache();
// Removes one built-in icon from the cache; false when it was not cached.
bool eraseIcon(uint32_t index);
// The resource name of a built-in icon; null past the table.
const char* builtinIconName(uint32_t index);

}  // namespace qz
