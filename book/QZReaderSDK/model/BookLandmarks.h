// The book's landmarks (cover, start of reading, table of contents, ...): the units of the
// landmarks navigation container, indexed by their landmark type.
#pragma once

#include <memory>
#include <unordered_map>

#include "qzsdk/SymbolIDs.h"

namespace qzsdk {

class INavigationContainer;
class INavigationUnit;

class IBookLandmarks {
  public:
    virtual ~IBookLandmarks() = default;
    // The unit of that landmark type; 13 when there is none.
    virtual int getLandmark(std::shared_ptr<INavigationUnit>& out, SymbolID landmarkType) = 0;
};

class BookLandmarks : public IBookLandmarks {
  public:
    int getLandmark(std::shared_ptr<INavigationUnit>& out, SymbolID landmarkType) override;
    // Indexes the container's units by their `landmark_type`; the first unit of a type
    // wins. The container's code for listing its units is returned.
    int initialize(INavigationContainer& landmarks);

  private:
    std::unordered_map<SymbolID, std::shared_ptr<INavigationUnit>> landmarks_;
};

}  // namespace qzsdk
