// A named, versioned feature of a namespace that a book needs or a reader supports.
#include "model/Feature.h"

namespace qzsdk {

int createFeature(qzds::ImmutableString const& nameSpace, qzds::ImmutableString const& key,
                  std::shared_ptr<IFeature>& out) {
    auto feature = std::make_shared<Feature>();
    feature->setNamespace(nameSpace);
    feature->setKey(key);
    out = feature;
    return 0;
}

int isFeatureSupported(std::shared_ptr<IFeature> const& required,
                       std::shared_ptr<IFeature> const& supported) {
    if (!required || !supported) return 2;
    if (!(required->getNamespace() == supported->getNamespace())) return 2;
    if (!(required->getKey() == supported->getKey())) return 2;
    auto const& r = required->getVersionInfo();
    auto const& s = supported->getVersionInfo();
    // A feature without version information accepts any version.
    if (!r || !s) return 0;
    return isVersionSupported(*r, *s);
}

}  // namespace qzsdk
