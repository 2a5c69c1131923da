// On-page controls of the viewers: icon buttons with an enlargeable touch area, and short
// laid-out texts. Both are positioned and drawn by the viewer that owns them.
#pragma once

#include <cstdint>
#include <memory>

#include "qz/render/kinds/UIElement.h"

namespace qz {

class Icon;
class __TextWrapper;

// A frame with a touch area that can be grown about the frame's centre.
class ScaledRect {
  public:
    virtual ~ScaledRect() = default;
    // Hit rectangle := the frame grown by the factor about its centre; returns its origin.
    Point scaleAboutCentre(double factor);
    Rectangle getHitRect() const { return hitRect_; }

  protected:
    virtual Rectangle scaledFrame() const = 0;
    Rectangle hitRect_;
};

class Button : public UIElement, public ScaledRect {
  public:
    // The shared built-in icon of the index (none when it cannot be had).
    explicit Button(uint32_t builtinIcon);
    explicit Button(std::shared_ptr<Icon> icon);

    // Holds the icon's mutex while drawing it at the frame's corner.
    void draw(__AbstractCanvas& canvas) override;
    // Scales the icon, takes its drawn size as the frame's size and resets the hit rectangle
    // to the frame; nothing without an icon.
    virtual void setScale(double factor);

    const std::shared_ptr<Icon>& getIcon() const { return icon_; }
    void setPosition(float left, float top) {
        x = left;
        y = top;
    }

  protected:
    Rectangle scaledFrame() const override { return getRect(); }

  private:
    std::shared_ptr<Icon> icon_;
};

class UITextElement : public UIElement {
  public:
    UITextElement() = default;

    // Keeps the wrapper (letting go of the previous one), lays it out and takes its size.
    void setText(std::shared_ptr<__TextWrapper> text);
    // Draws the text at the frame's corner; nothing without a text.
    void draw(__AbstractCanvas& canvas) override;

    const std::shared_ptr<__TextWrapper>& getText() const { return text_; }
    void setPosition(float left, float top) {
        x = left;
        y = top;
    }

  private:
    std::shared_ptr<__TextWrapper> text_;
};

}  // namespace qz
