// Writes a core object as one pretty-printed Ion text struct, optionally annotated with
// the object's type name.
#pragma once

#include <memory>

#include "ion_symbol_table.h"
#include "model/CoreObject.h"
#include "qzds/StringTable.h"
#include "qzio/SimpleStreams.h"
#include "qzsdk/SymbolIDs.h"

namespace qzsdk {

class ICoreSerializer {
  public:
    virtual int serialize(std::shared_ptr<ICoreObject> const& object,
                          std::shared_ptr<qzio::__ISimpleOStream>& stream) = 0;
    virtual ~ICoreSerializer() = default;
};

class CoreSerializer : public ICoreSerializer {
  public:
    // Symbol ids from this one on are local to a table and are written as annotated strings.
    static constexpr unsigned kFirstLocalSymbol = kLastQZSymbol + 1;

    CoreSerializer(std::shared_ptr<qzds::IStringTable> strings, _ion_symbol_table* symbols)
        : strings_(std::move(strings)), symbols_(symbols) {}

    // Writes the object's properties into the stream, or (stream empty) into a new in-memory
    // stream handed back in `stream`. The bytes reach the caller only when the whole object
    // was written. 0; 1 when the object is null or not a CoreObject; 20 when Ion fails; the
    // error of a value (2 or 19 for a string the table cannot give, 21 for a list without
    // elements, 2 for a local symbol without text).
    int serialize(std::shared_ptr<ICoreObject> const& object,
                  std::shared_ptr<qzio::__ISimpleOStream>& stream) override;

    void setAnnotate(bool annotate) { annotate_ = annotate; }
    bool getAnnotate() const { return annotate_; }
    void setStringTable(std::shared_ptr<qzds::IStringTable> strings) {
        strings_ = std::move(strings);
    }

  private:
    bool annotate_ = false;
    std::shared_ptr<qzds::IStringTable> strings_;
    _ion_symbol_table* symbols_;  // not owned
};

}  // namespace qzsdk
