// A book for tests of what content nodes and pages read of their book: resources with their
// sizes, anchors, and the availability of resources.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "ContainerFixture.h"
#include "ContentOnlyBook.h"
#include "model/IBookPositionInfo.h"
#include "model/Resource.h"
#include "qzsdk/PropertyList.h"

namespace qztest {

class InfoContent : public qzsdk::IBookContent {
  public:
    std::map<qzsdk::SymbolID, std::shared_ptr<qzsdk::IResource>> resources;
    std::map<qzsdk::SymbolID, qzsdk::AnchorRecord> anchors;

    int getResource(std::shared_ptr<qzsdk::IResource>& out, qzsdk::SymbolID id) override {
        auto it = resources.find(id);
        if (it == resources.end()) return 13;
        out = it->second;
        return 0;
    }
    int getAnchorRecord(qzsdk::SymbolID anchor, qzsdk::AnchorRecord& out) override {
        auto it = anchors.find(anchor);
        if (it == anchors.end()) return 13;
        out = it->second;
        return 0;
    }
};

class InfoBook : public ContentOnlyBook<InfoContent> {
  public:
    // Resources not listed are available.
    std::map<std::string, int> states;

    int getResourceState(char const* name) override {
        if (name == nullptr) return 1;
        auto it = states.find(name);
        return it == states.end() ? 0 : it->second;
    }
    // A resource with the properties.
    void addResource(qzsdk::SymbolID id, Props props) {
        auto list = std::make_shared<qzsdk::__PropertyList>(this);
        for (const auto& [name, value] : props) list->setProperty(name, value);
        content->resources[id] = std::make_shared<qzsdk::Resource>(list, this);
    }
    void addAnchor(qzsdk::SymbolID id, const qzsdk::Position& position, Props props = {}) {
        qzsdk::AnchorRecord record;
        record.position = position;
        record.properties = std::make_shared<qzsdk::__PropertyList>(this);
        for (const auto& [name, value] : props) record.properties->setProperty(name, value);
        content->anchors[id] = record;
    }
    // A render property list of this book with the properties.
    std::shared_ptr<qz::RenderPropertyList> list(Props props = {}) {
        auto made = std::make_shared<qz::RenderPropertyList>(this);
        for (const auto& [name, value] : props) made->setProperty(name, value, true);
        return made;
    }
    template <typename Kind = qz::StandardContainer>
    std::unique_ptr<Kind> make(Props props = {}) {
        return std::make_unique<Kind>(list(props));
    }
};

}  // namespace qztest
