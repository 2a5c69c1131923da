// The maker of core objects of one kind of content, used when objects are read back.
#pragma once

#include <memory>

#include "model/CoreObject.h"

namespace qzsdk {

class ICoreObjectFactory {
  public:
    virtual ~ICoreObjectFactory() = default;
    // A new object of the type and id with an empty property list and state 0.
    virtual int createObject(std::shared_ptr<ICoreObjectType> const& type,
                             std::shared_ptr<ICoreObjectID> const& id,
                             std::shared_ptr<ICoreObject>& out) = 0;
    // The same over the given property list.
    virtual int createObject(std::shared_ptr<ICoreObjectType> const& type,
                             std::shared_ptr<ICoreObjectID> const& id,
                             std::shared_ptr<CorePropertyList> const& properties,
                             std::shared_ptr<ICoreObject>& out) = 0;
};

}  // namespace qzsdk
