#include "model/ParagraphElement.h"

namespace qzsdk {

namespace {
constexpr int kNotSupported = 15;
}

int ParagraphElement::serialize(std::shared_ptr<IonWriter>&, bool) {
    return kNotSupported;
}

}  // namespace qzsdk
