// The shared writer set-up of one storage and the book writers it makes.
#include "qzsdk/IonWriterPool.h"

#include "writers/QZCanonicalIonWriter.h"
#include "writers/QZIonWriter.h"
#include "writers/TextQZWriter.h"

namespace qzsdk {

// The pool's factories add no logic of their own: each hands the shared set-up to the static
// creator of one writer class, passes `out` on to it and returns its code unchanged. The storage
// writer is given the symbol manager and the storage's translation context, while the canonical
// and text writers get the symbol table. The pool keeps no reference to the writers, so their
// lifetime rests with the callers.
int IonWriterPool::createQZIonWriter(
    std::shared_ptr<qzio::__SimpleOStream_SharedBuffer> const& stream,
    std::shared_ptr<QZIonWriter>& out, std::shared_ptr<VZTIDToEIDMap> const& idMap) const {
    return QZIonWriter::createQZIonWriter(out, symbolManager_, stringTable_, stream, options_,
                                          idMap, context_);
}

int IonWriterPool::createQZCanonicalIonWriter(std::shared_ptr<qzio::__ISimpleOStream> const& stream,
                                              std::shared_ptr<QZCanonicalIonWriter>& out) const {
    return QZCanonicalIonWriter::createQZCanonicalIonWriter(out, symbolTable_, stringTable_, stream,
                                                            options_, 0xFFFFFFFFu);
}

int IonWriterPool::createTextQZWriter(std::shared_ptr<qzio::__ISimpleOStream> const& stream,
                                      std::shared_ptr<TextQZWriter>& out,
                                      VZTIDToEIDMap* idMap) const {
    return TextQZWriter::create(out, symbolTable_, stringTable_, stream, options_, idMap,
                                0xFFFFFFFFu);
}

}  // namespace qzsdk
