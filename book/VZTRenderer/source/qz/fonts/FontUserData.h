// Polymorphic bases for data that other modules attach to a font face or a font instance.
// The face and instance classes expose them as their nested UserData types.
#pragma once

namespace qz::fontaccess {

class FaceUserData {
  public:
    virtual ~FaceUserData() = default;
};

class InstanceUserData {
  public:
    virtual ~InstanceUserData() = default;
};

}  // namespace qz::fontaccess
