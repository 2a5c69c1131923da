// Answers, for one reading order or one section, which container serves a navigation type.
// Providers share the container map of the navigation they were made for.
#pragma once

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "model/NavigationContainer.h"
#include "model/NavigationTypes.h"

namespace qzsdk {

class INavigationProvider {
  public:
    virtual ~INavigationProvider() = default;
    virtual bool hasNavigationContainer(eNavType type) = 0;
    // 13 when there is none of that type.
    virtual int getNavigationContainer(std::shared_ptr<INavigationContainer>& out,
                                       eNavType type) = 0;
    virtual int getNavigationContainers(
        std::vector<std::pair<eNavType, std::shared_ptr<INavigationContainer>>>& out) = 0;
    // Files the container under its navigation type; 1 when it has none.
    virtual int setNavigationContainer(std::shared_ptr<INavigationContainer> const& container) = 0;
    // 13 when there is none of that type.
    virtual int removeNavigationContainer(eNavType type) = 0;
};

class NavigationProvider : public INavigationProvider {
  public:
    explicit NavigationProvider(std::shared_ptr<NavigationContainerMap> containers)
        : containers_(std::move(containers)) {}

    bool hasNavigationContainer(eNavType type) override;
    int getNavigationContainer(std::shared_ptr<INavigationContainer>& out,
                               eNavType type) override;
    int getNavigationContainers(
        std::vector<std::pair<eNavType, std::shared_ptr<INavigationContainer>>>& out) override;
    int setNavigationContainer(std::shared_ptr<INavigationContainer> const& container) override;
    int removeNavigationContainer(eNavType type) override;

  private:
    std::shared_ptr<NavigationContainerMap> containers_;
    std::mutex mutex_;
};

}  // namespace qzsdk
