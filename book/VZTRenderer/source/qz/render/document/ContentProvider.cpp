// The content provider without an index of its own.
#include "qz/render/document/ContentProvider.h"

#include <cstdio>

#include "qz/render/session/IDocument.h"
#include "qz/render/session/LayoutSettings.h"
#include "qz/render/session/SessionResult.h"

namespace qz::Layout {

namespace {

void logProviderLine(const char* text) {
    if (isLogLevelEnabled(2)) std::printf("%s\n", text);
}

}  // namespace

PageOrder comparePageIndexes(const IPageIndex& first, const IPageIndex& second) {
    if (first.isValid() && second.isValid()) {
        if (first == second) return Same;
        return first < second ? Before : After;
    }
    if (first.isValid()) return OnlyFirstValid;
    return second.isValid() ? OnlySecondValid : NeitherValid;
}

ContentProvider::ContentProvider(const IDocument& document, const LayoutSettings& settings)
    : settings_(std::make_shared<LayoutSettings>(settings)),
      book_(document.getSharedDigitalBook()) {}

ContentProvider::~ContentProvider() = default;

PageOrder ContentProvider::comparePositions(const qzsdk::Position&, const qzsdk::Position&) {
    return NeitherValid;
}

IPageIndex ContentProvider::getIndexForPosition(const qzsdk::Position&) {
    logProviderLine("ContentProvider::getIndexForPosition Invalid Document");
    return IPageIndex();
}

std::shared_ptr<IPage> ContentProvider::getPage(const IPageIndex&) {
    return nullptr;
}

IPageIndex ContentProvider::getIndexOfNextPage(const IPageIndex&) {
    logProviderLine("ContentProvider::getIndexOfNextPage Invalid Document");
    return IPageIndex();
}

IPageIndex ContentProvider::getIndexOfPreviousPage(const IPageIndex&) {
    logProviderLine("ContentProvider::getIndexOfPreviousPage Invalid Document");
    return IPageIndex();
}

void ContentProvider::setRenderSettings(const RenderSettings&) {}

}  // namespace qz::Layout
