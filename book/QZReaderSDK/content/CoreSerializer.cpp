// Writing core objects in their Ion text form.
#include "content/CoreSerializer.h"

#include <vector>

#include "qzio/OutputStreams.h"
#include "qzsdk/CoreIonWriter.h"

namespace qzsdk {

namespace {

// Pretty-printed Ion text with UTF-8 left as it is.
_ion_writer_options textOptions() {
    // The braces zero the options that are not set below, so the writer gets no indeterminate
    // values.
    _ion_writer_options options{};
    options.binary_output = 0;
    options.escape_non_ascii = 0;
    options.pretty_print = 1;
    options.reserved_2 = 2;
    options.reserved_5 = 10;
    options.reserved_6 = 10;
    options.temp_buffer_size = 2048;
    options.reserved_7 = 4096;
    return options;
}

// Writes the object as one struct and closes the writer. Ion failures are reported as
// kCoreIonFailed, while an error from a property value is passed on as it is, so the caller can
// tell them apart.
int writeObject(CoreIonWriter& writer, CoreObject& object, bool annotate) {
    std::shared_ptr<ICoreObjectType> type;
    std::shared_ptr<CorePropertyList> properties;
    object.getType(type);
    object.getPropertyList(properties);
    if (annotate && type) {
        std::string name = type->getName();
        // An Ion annotation belongs to the value that follows it, so it has to be added before the
        // struct is started.
        if (writer.addAnnotation(name.data(), static_cast<int>(name.size())) != 0) {
            return kCoreIonFailed;
        }
    }
    if (writer.startContainer(0, tid_STRUCT) != 0) return kCoreIonFailed;
    // An object without a property list is still written, as an empty struct.
    if (properties) {
        int result = writer.writeCoreProperties(0, properties, false);
        if (result != 0) return result;
    }
    if (writer.finishContainer() != 0) return kCoreIonFailed;
    return writer.close(false) == 0 ? 0 : kCoreIonFailed;
}

}  // namespace

int CoreSerializer::serialize(std::shared_ptr<ICoreObject> const& object,
                              std::shared_ptr<qzio::__ISimpleOStream>& stream) {
    // The cast gives null both for a null object and for another implementation of ICoreObject, so
    // one check covers both.
    auto* core = dynamic_cast<CoreObject*>(object.get());
    if (core == nullptr) return 1;
    // The object is written into memory first, so that a failure leaves the caller's
    // stream as it was.
    auto bytes = std::make_shared<std::vector<unsigned char>>();
    {
        // The writer lives only in this block, so it is gone before the bytes are counted and
        // copied.
        std::shared_ptr<CoreIonWriter> writer;
        if (CoreIonWriter::create(writer, symbols_, strings_.get(),
                                  std::make_shared<qzio::__SimpleOStream_SharedBuffer>(bytes),
                                  textOptions(), kFirstLocalSymbol) != 0) {
            return kCoreIonFailed;
        }
        int result = writeObject(*writer, *core, annotate_);
        if (result != 0) return result;
    }
    // Works on a local pointer, so an empty stream stays empty for the caller if the write below
    // fails; it is replaced only at the end.
    std::shared_ptr<qzio::__ISimpleOStream> target = stream;
    if (!target) {
        target = std::make_shared<qzio::__SimpleOStream_SharedBuffer>(
            std::make_shared<std::vector<unsigned char>>());
    }
    auto count = static_cast<unsigned int>(bytes->size());
    // A short write counts as a failure, and an empty result skips the call.
    if (count > 0 && target->writeBytes(bytes->data(), count) != count) return kCoreIonFailed;
    stream = std::move(target);
    return 0;
}

}  // namespace qzsdk
