// The core objects shared by the book's model objects and the interactive elements: an id,
// a type, a modified/deleted state and a place in the book's object cache.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "qzsdk/CorePropertyList.h"

namespace qzsdk {

class ICoreObjectID {
  public:
    virtual ~ICoreObjectID() = default;
    virtual void toString(std::string& out) const = 0;
    // Equal when both texts have the same bytes; never equal to an empty pointer.
    virtual bool equals(std::shared_ptr<ICoreObjectID> const& other) const = 0;

    // The id text by value, and a byte comparison of two ids' texts.
    std::string toString() const {
        std::string text;
        toString(text);
        return text;
    }
    bool equals(ICoreObjectID const& other) const { return other.toString() == toString(); }

    // A plain id holding a copy of the text; 0.
    static int getInstance(std::string const& text, std::shared_ptr<ICoreObjectID>& out);
};

// An id that is just its text.
class CoreObjectID : public ICoreObjectID {
  public:
    using ICoreObjectID::equals;
    using ICoreObjectID::toString;
    explicit CoreObjectID(std::string text) : text_(std::move(text)) {}
    void toString(std::string& out) const override { out = text_; }
    bool equals(std::shared_ptr<ICoreObjectID> const& other) const override;

  private:
    std::string text_;
};

class ICoreObjectType {
  public:
    virtual ~ICoreObjectType() = default;
    // Equal when both names have the same bytes; never equal to an empty pointer.
    virtual bool equals(std::shared_ptr<ICoreObjectType> const& other) const = 0;
    virtual void toString(std::string& out) const = 0;

    // The type name by value, and a byte comparison of two types' names.
    std::string getName() const {
        std::string name;
        toString(name);
        return name;
    }
    bool equals(ICoreObjectType const& other) const { return other.getName() == getName(); }
};

// A type that is just its name.
class CoreObjectType : public ICoreObjectType {
  public:
    using ICoreObjectType::equals;
    explicit CoreObjectType(char const* name) : name_(name ? name : "") {}
    bool equals(std::shared_ptr<ICoreObjectType> const& other) const override;
    void toString(std::string& out) const override { out = name_; }
    std::string const& getName() const { return name_; }

  private:
    std::string name_;
};

// State bits of a core object.
inline constexpr std::uint32_t kObjectModified = 1;
inline constexpr std::uint32_t kObjectDeleted = 2;

class ICoreObject {
  public:
    virtual ~ICoreObject() = default;
    virtual int getID(std::shared_ptr<ICoreObjectID>& out) = 0;
    virtual int getType(std::shared_ptr<ICoreObjectType>& out) = 0;
    // Puts the object into its book's object cache as modified; 1 without a cache.
    virtual int addToObjectCache() = 0;
    // Takes the object out of the cache and clears its state; 1 when it was not there.
    virtual int removeFromObjectCache() = 0;
    virtual void setModified() = 0;
    virtual void clearState() = 0;
    virtual void setDeleted() = 0;
    virtual bool isModified() const = 0;
    virtual bool isDeleted() const = 0;
    virtual bool isUnchanged() const = 0;

    // The same operations under their core-object names.
    int save() { return addToObjectCache(); }
    int discard() { return removeFromObjectCache(); }
    void markModified() { setModified(); }
    void markDeleted() { setDeleted(); }
    // The object's core property list; 1 (out emptied) for objects that keep their
    // properties elsewhere.
    int getPropertyList(std::shared_ptr<CorePropertyList>& out) const;
};

// A core object made of a type, an id and a property list. Caching is left to the
// derived class.
class CoreObject : public virtual ICoreObject {
  public:
    CoreObject(std::shared_ptr<ICoreObjectType> type, std::shared_ptr<ICoreObjectID> id)
        : type_(std::move(type)),
          id_(std::move(id)),
          properties_(std::make_shared<CorePropertyList>()) {}

    int getID(std::shared_ptr<ICoreObjectID>& out) override {
        out = id_;
        return 0;
    }
    int getType(std::shared_ptr<ICoreObjectType>& out) override {
        out = type_;
        return 0;
    }
    void setModified() override { state_ |= kObjectModified; }
    void clearState() override { state_ = 0; }
    void setDeleted() override { state_ |= kObjectDeleted; }
    bool isModified() const override { return (state_ & kObjectModified) != 0; }
    bool isDeleted() const override { return (state_ & kObjectDeleted) != 0; }
    bool isUnchanged() const override { return state_ == 0; }
    int getPropertyList(std::shared_ptr<CorePropertyList>& out) const {
        out = properties_;
        return 0;
    }

  protected:
    std::shared_ptr<ICoreObjectType> type_;
    std::shared_ptr<ICoreObjectID> id_;
    std::shared_ptr<CorePropertyList> properties_;
    std::uint32_t state_ = 0;
};

inline int ICoreObject::getPropertyList(std::shared_ptr<CorePropertyList>& out) const {
    if (auto const* core = dynamic_cast<CoreObject const*>(this)) return core->getPropertyList(out);
    out.reset();
    return 1;
}

}  // namespace qzsdk
