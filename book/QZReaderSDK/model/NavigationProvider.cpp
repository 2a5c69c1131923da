// Answers, for one reading order or one section, which container serves a navigation type.
// Providers share the container map of the navigation they were made for.
#include "model/NavigationProvider.h"
#include "qzsdk/ResultCodes.h"

namespace qzsdk {

namespace {}  // namespace

bool NavigationProvider::hasNavigationContainer(eNavType type) {
    std::lock_guard<std::mutex> lock(mutex_);
    return containers_->count(type) != 0;
}

int NavigationProvider::getNavigationContainer(std::shared_ptr<INavigationContainer>& out,
                                               eNavType type) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = containers_->find(type);
    if (it == containers_->end()) return result::kNotFound;
    out = it->second;
    return 0;
}

int NavigationProvider::getNavigationContainers(
    std::vector<std::pair<eNavType, std::shared_ptr<INavigationContainer>>>& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto const& [type, container] : *containers_) out.emplace_back(type, container);
    return 0;
}

int NavigationProvider::setNavigationContainer(
    std::shared_ptr<INavigationContainer> const& container) {
    if (!container) return result::kFailed;
    eNavType type = 0;
    if (container->getNavType(type) != 0) return result::kFailed;
    std::lock_guard<std::mutex> lock(mutex_);
    (*containers_)[type] = std::dynamic_pointer_cast<__NavigationContainer>(container);
    return 0;
}

int NavigationProvider::removeNavigationContainer(eNavType type) {
    std::lock_guard<std::mutex> lock(mutex_);
    return containers_->erase(type) != 0 ? 0 : result::kNotFound;
}

}  // namespace qzsdk
