// Test doubles for the section writing tests: a book that knows reading positions (the
// section reader keeps switch maps only in such a book) and a writer that fails at a chosen
// call.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/IBookPositionInfo.h"
#include "model/IVZTObject.h"
#include "qzio/OutputStreams.h"
#include "qzsdk/Condition.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"
#include "writers/IonWriter.h"

namespace {

// Values compared by content: lists element by element, strings by their text, conditions
// by their expressions. The values' own comparison takes lists by identity.
inline bool sameValue(qzsdk::PropertyValue const& a, qzsdk::PropertyValue const& b,
                      qzds::IStringTable const* strings) {
    using qzsdk::PropertyValue;
    if (a.getKind() == PropertyValue::kList && b.getKind() == PropertyValue::kList) {
        std::vector<PropertyValue> const *x = nullptr, *y = nullptr;
        if (!a.asList(&x) || !b.asList(&y) || !x || !y || x->size() != y->size()) return false;
        for (size_t i = 0; i < x->size(); ++i) {
            if (!sameValue((*x)[i], (*y)[i], strings)) return false;
        }
        return true;
    }
    if (a.isString() && b.isString()) {
        qzds::ImmutableString s, t;
        if (a.asString(strings, s) != 0 || b.asString(strings, t) != 0) return false;
        return std::string(s.cstring(), s.length()) == std::string(t.cstring(), t.length());
    }
    if (a.getKind() == PropertyValue::kCondition && b.getKind() == PropertyValue::kCondition) {
        return a.asCondition() && a.asCondition()->isEqual(b.asCondition());
    }
    return a == b;
}

// The names of the properties that differ between the two lists' own properties; empty
// when they are equal.
inline std::string differingProperties(qzsdk::__PropertyList const& a,
                                       qzsdk::__PropertyList const& b) {
    std::vector<std::pair<qzsdk::PropertyName, qzsdk::PropertyValue>> mine, theirs;
    a.getLocalProperties(mine);
    b.getLocalProperties(theirs);
    std::string out;
    auto name = [](qzsdk::PropertyName n) { return std::to_string(static_cast<unsigned>(n)); };
    for (auto const& [n, v] : mine) {
        if (!b.hasProperty(n, false)) {
            out += " missing " + name(n);
        } else if (!sameValue(v, b.getProperty(n), a.getStringTable())) {
            out += " differs " + name(n);
        }
    }
    for (auto const& [n, v] : theirs) {
        if (!a.hasProperty(n, false)) out += " added " + name(n);
    }
    return out;
}

// Answers every question as the wrapped book does, and has position information.
class PositionedBook : public qzsdk::IDigitalBook {
  public:
    explicit PositionedBook(qzsdk::IDigitalBook& book) : book_(book) {}
    int getBookMetadata(std::shared_ptr<qzsdk::IMetadata>& out) override {
        return book_.getBookMetadata(out);
    }
    int getCategorisedMetadata(char const* category,
                               std::shared_ptr<qzsdk::ICategorisedMetadata>& out) override {
        return book_.getCategorisedMetadata(category, out);
    }
    int getBookStorage(std::shared_ptr<qzsdk::IBookStorage>& out) override {
        return book_.getBookStorage(out);
    }
    int getBookContent(std::shared_ptr<qzsdk::IBookContent>& out) override {
        return book_.getBookContent(out);
    }
    int getBookPositionInfo(std::shared_ptr<qzsdk::IBookPositionInfo>& out) override {
        out = positions_;
        return 0;
    }
    int getBookNavigationInfo(std::shared_ptr<qzsdk::IBookNavigationInfo>& out) override {
        return book_.getBookNavigationInfo(out);
    }
    qzsdk::ISymbolTable* getSymbolTable() override { return book_.getSymbolTable(); }
    qzds::IStringTable* getStringTable() override { return book_.getStringTable(); }

  private:
    qzsdk::IDigitalBook& book_;
    std::shared_ptr<qzsdk::IBookPositionInfo> positions_ =
        std::make_shared<qzsdk::IBookPositionInfo>();
};

}  // namespace
