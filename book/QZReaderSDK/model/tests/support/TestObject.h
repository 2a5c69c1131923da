// A minimal concrete model object over a property list, for tests of the object base.
#pragma once

#include <memory>

#include "model/VZTObject.h"
#include "qzsdk/PropertyList.h"

namespace modeltest {

// Gives the abstract object base just enough behaviour to be created and exercised. Property calls
// go straight to a list created for the same book, which is public so that a test can look at it
// directly. Setting and getting answer 0 whatever the list does, serialize succeeds without
// writing, and the dependencies come only from the base's auxiliary data.
class TestObject : public qzsdk::VZTObject {
  public:
    TestObject(qzsdk::IDigitalBook* book, qzsdk::SymbolID id)
        : VZTObject(book, std::make_shared<qzsdk::VZTIdBase>(id, book)),
          list(qzsdk::createNewPropertyList(book)) {}

    qzsdk::SymbolID getObjectType() override { return qzsdk::qzSymbol("structure"); }
    int getDependencies(qzsdk::VZTObjectInfoList& out) override {
        return appendAuxiliaryDataDependencies(out);
    }
    int serialize(std::shared_ptr<qzsdk::IonWriter>&, bool) override { return 0; }
    int setProperty(qzsdk::PropertyName name, qzsdk::PropertyValue const& value) override {
        list->setProperty(name, value);
        return 0;
    }
    int getProperty(qzsdk::PropertyName name, qzsdk::PropertyValue& out) override {
        out = list->getProperty(name);
        return 0;
    }

    std::shared_ptr<qzsdk::__PropertyList> list;
};

}  // namespace modeltest
