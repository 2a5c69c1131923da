// Writes a model object's value: one struct annotated with its fragment type, holding the
// object's properties as fields.
#include "model/PropertyStructWriter.h"

#include "qzsdk/PropertyList.h"
#include "writers/IonWriter.h"

namespace qzsdk {

int writePropertyStruct(std::shared_ptr<IonWriter> const& writer, SymbolID annotation,
                        std::shared_ptr<__PropertyList> const& properties) {
    if (!writer) return 17;
    if (writer->addAnnotation(annotation) != 0) return 20;
    if (writer->startContainer(0, tid_STRUCT) != 0) return 20;
    if (properties) {
        if (int rc = writer->writePropertyList(0, properties, false); rc != 0) return rc;
    }
    return writer->finishContainer() == 0 ? 0 : 20;
}

}  // namespace qzsdk
