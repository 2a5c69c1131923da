// Building the parameters of a document's first indexed layout pass.
#include "qz/render/document/ContentLayoutParams.h"

#include <cstdio>

#include "qz/base/RenderLog.h"

namespace qz {

namespace {

// Values are gathered in the builder without checks, and build judges them together. It returns
// either a complete set marked valid or a default object that carries none of the gathered values.
// Rejected input is reported through the log and the valid flag, not by an exception.
void logParamsLine(const char* text) {
    if (isLogLevelEnabled(2)) std::printf("%s\n", text);
}

bool isEmptyLayoutPosition(const qzsdk::Position& position) {
    return position == qzsdk::Position();
}

}  // namespace

IContentLayoutParams::Builder& IContentLayoutParams::Builder::withStartPosition(
    const qzsdk::Position& position) {
    start_ = position;
    return *this;
}

IContentLayoutParams::Builder& IContentLayoutParams::Builder::withEndPosition(
    const qzsdk::Position& position) {
    end_ = position;
    return *this;
}

IContentLayoutParams::Builder& IContentLayoutParams::Builder::withMaxPageCountFromBeginning(
    uint32_t count) {
    fMaxPageCountFromBeginning = count;
    return *this;
}

IContentLayoutParams::Builder& IContentLayoutParams::Builder::withAdditionalComputedLayoutData(
    std::shared_ptr<AdditionalComputedLayoutData> data) {
    additional_ = std::move(data);
    return *this;
}

IContentLayoutParams IContentLayoutParams::Builder::build() const {
    bool sound = true;
    // Rejected only when both ends are empty; a single given end is enough.
    if (isEmptyLayoutPosition(start_) && isEmptyLayoutPosition(end_)) {
        logParamsLine("IContentLayoutParams: Initialized with invalid start and end positions");
        sound = false;
    }
    // The builder's count starts at 0, so a host that never sets the limit ends up here.
    if (fMaxPageCountFromBeginning == 0) {
        logParamsLine(
            "IContentLayoutParams: fMaxPageCountFromBeginning is initialized with an invalid "
            "value");
        sound = false;
    }
    // Checked only now so that both problems are logged when both occur.
    if (!sound) {
        logParamsLine("IContentLayoutParams: Initialized with invalid inputs for ContentProvider");
        return IContentLayoutParams();
    }
    IContentLayoutParams params;
    params.start_ = start_;
    params.end_ = end_;
    params.maxPages_ = fMaxPageCountFromBeginning;
    // Copies the shared pointer, so the builder can be used again and its results share the same
    // data object.
    params.additional_ = additional_;
    params.valid_ = true;
    return params;
}

}  // namespace qz
