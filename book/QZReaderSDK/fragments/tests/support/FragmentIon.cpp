// Fragments for tests, written as Ion text with the format's symbol names, e.g.
// `{anchor_name: a1, position: {id: 5}}`, and the same values as binary Ion.
#include "FragmentIon.h"

#include <algorithm>
#include <vector>

#include "ion_decimal.h"
#include "ion_reader.h"
#include "ionsdk/IonParser.h"
#include "ionsdk/IonWriter.h"
#include "qzio/OutputStreams.h"
#include "qzsdk/SymbolTableImpl.h"

namespace fragtest {

namespace {

// Turns Ion text into fragments for a test book: either the text's own bytes, or binary Ion made
// by reading the text and replaying each value into a writer. One recursive walk serves both
// numbering and writing; without a writer it only registers names. Binary output takes two walks
// over the same text, so that the symbol table holds the names before the writer is created on it.
// A failure at any depth travels up as false and leaves the byte functions as an empty vector.
struct ReaderCloser {
    void operator()(_ion_reader* reader) const { ion_reader_close(reader); }
};

// Walks the text's values; registers every name in the storage's table and, when a
// writer is given, writes each value.
class Copier {
  public:
    Copier(_ion_reader* reader, SymbolNumbering const& numbering, ionsdk::IonWriter* writer)
        : r_(reader), numbering_(numbering), w_(writer) {}

    // Reads one nesting level to its end. value() calls it again after stepping into a container,
    // so tid_EOF means the end of that container, or of the whole text at the top.
    bool level() {
        for (;;) {
            ION_TYPE type = tid_none;
            if (ion_reader_next(r_, &type) != 0) return false;
            if (type == tid_EOF) return true;
            if (!value(type)) return false;
        }
    }

  private:
    qzsdk::SymbolID idOf(_ion_string const& text) {
        // Values at the top level or in a list have no field name; they get id 0 and the numbering
        // is not asked.
        if (text.value == nullptr || text.length <= 0) return 0;
        return numbering_(std::string(reinterpret_cast<char const*>(text.value),
                                      static_cast<size_t>(text.length)));
    }

    bool value(ION_TYPE type) {
        int isNull = 0;
        if (ion_reader_is_null(r_, &isNull) != 0) return false;
        // Nulls leave before their names are looked at, so `{a: null}` registers no `a` and is
        // written as an empty struct.
        if (isNull) return true;
        _ion_string name;
        ion_string_init(&name);
        if (ion_reader_get_field_name(r_, &name) != 0) return false;
        // Needed even without a writer, because asking for the id is what registers the name.
        qzsdk::SymbolID field = idOf(name);
        int32_t count = 0;
        if (ion_reader_get_annotation_count(r_, &count) != 0) return false;
        for (int32_t i = 0; i < count; ++i) {
            _ion_string annotation;
            ion_string_init(&annotation);
            if (ion_reader_get_an_annotation(r_, i, &annotation) != 0) return false;
            qzsdk::SymbolID id = idOf(annotation);
            if (w_ && w_->addAnnotation(id) != 0) return false;
        }
        switch (type) {
            case tid_BOOL: {
                int b = 0;
                if (ion_reader_read_bool(r_, &b) != 0) return false;
                // The value is read before the writer is tested, so a scalar that cannot be read
                // already fails the walk that only registers names.
                return !w_ || w_->writeBool(field, b != 0) == 0;
            }
            case tid_INT: {
                int64_t n = 0;
                if (ion_reader_read_int64(r_, &n) != 0) return false;
                return !w_ || w_->writeInt64(field, n) == 0;
            }
            case tid_FLOAT: {
                double d = 0;
                if (ion_reader_read_double(r_, &d) != 0) return false;
                return !w_ || w_->writeFloat(field, static_cast<float>(d)) == 0;
            }
            case tid_DECIMAL: {
                decQuad q;
                if (ion_reader_read_decimal(r_, &q) != 0) return false;
                // Ion text such as 1.5 is a decimal, and only 1.5e0 is a float. Both end as 32-bit
                // floats here, so 0.1 reads back as about 0.100000001.
                double d = decQuadToDouble(&q, &r_->decimal_context);
                return !w_ || w_->writeFloat(field, static_cast<float>(d)) == 0;
            }
            case tid_TIMESTAMP: {
                _ion_timestamp t{};
                if (ion_reader_read_timestamp(r_, &t) != 0) return false;
                return !w_ || w_->writeTimestamp(field, &t) == 0;
            }
            case tid_SYMBOL:
            case tid_STRING: {
                _ion_string text;
                ion_string_init(&text);
                if (ion_reader_read_string(r_, &text) != 0) return false;
                // Only symbols are numbered; a string keeps its text and adds nothing to the
                // table.
                if (type == tid_SYMBOL) {
                    qzsdk::SymbolID id = idOf(text);
                    return !w_ || w_->writeSymbol(field, id) == 0;
                }
                return !w_ || w_->writeString(field, reinterpret_cast<char const*>(text.value),
                                              text.value ? text.length : 0) == 0;
            }
            case tid_CLOB:
            case tid_BLOB: {
                int32_t size = 0;
                if (ion_reader_get_lob_size(r_, &size) != 0 || size < 0) return false;
                // The extra byte keeps data() non-null for an empty lob; the length written is
                // still `size`.
                std::vector<unsigned char> bytes(static_cast<size_t>(size) + 1);
                int32_t got = 0;
                // A short read counts as a failure, as the rest of the buffer would otherwise be
                // written as zeros.
                if (size > 0 && (ion_reader_read_lob_bytes(
                                     r_, reinterpret_cast<char*>(bytes.data()), size, &got) != 0 ||
                                 got != size)) {
                    return false;
                }
                return !w_ || w_->writeBlob(field, bytes.data(), size) == 0;
            }
            case tid_STRUCT:
            case tid_LIST:
            case tid_SEXP: {
                // The container is opened before stepping in, so that it takes the field and
                // annotations given above and its children land inside it. When a child fails, it
                // stays open and the writer's output is not usable.
                if (w_ && w_->startContainer(field, type) != 0) return false;
                if (ion_reader_step_in(r_) != 0 || !level() || ion_reader_step_out(r_) != 0) {
                    return false;
                }
                return !w_ || w_->finishContainer() == 0;
            }
            default:
                return true;
        }
    }

    _ion_reader* r_;
    // Held by reference: the numbering must outlive the copier, which walk() ensures by using it
    // within one call.
    SymbolNumbering const& numbering_;
    ionsdk::IonWriter* w_;
};

bool walk(std::string const& ion, SymbolNumbering const& numbering, ionsdk::IonWriter* writer) {
    _ion_reader_options options = ionsdk::IonParser::defaultReaderOptions();
    _ion_reader* raw = nullptr;
    if (ion_reader_open_buffer(&raw, ion.data(), static_cast<int32_t>(ion.size()), &options) != 0) {
        return false;
    }
    // Ownership is taken only after a successful open; from here the reader is closed on each way
    // out.
    std::unique_ptr<_ion_reader, ReaderCloser> reader(raw);
    return Copier(reader.get(), numbering, writer).level();
}

bool walk(std::string const& ion, MemoryBookStorage& storage, ionsdk::IonWriter* writer) {
    SymbolNumbering numbering = [&storage](std::string const& name) {
        return storage.symbol(name);
    };
    return walk(ion, numbering, writer);
}

}  // namespace

// On false the writer may already hold the values that came before the failure.
bool copyText(std::string const& ion, SymbolNumbering const& numbering, ionsdk::IonWriter& writer) {
    return walk(ion, numbering, &writer);
}

Bytes textBytes(std::string const& ion) {
    return Bytes(ion.begin(), ion.end());
}

std::shared_ptr<qzio::__ISimpleIStream> textFragment(std::string const& ion) {
    return streamOver(textBytes(ion));
}

Bytes binaryBytes(MemoryBookStorage& storage, std::string const& ion) {
    if (!walk(ion, storage, nullptr)) return {};
    auto table = storage.getSymbolManager()->getSymbolTable();
    if (!table) return {};
    auto bytes = std::make_shared<std::vector<unsigned char>>();
    _ion_writer_options options{};
    options.binary_output = 1;
    std::shared_ptr<ionsdk::IonWriter> writer;
    if (ionsdk::IonWriter::createIonWriter(
            writer, table->accessIonSymbolTable(), nullptr,
            std::make_shared<qzio::__SimpleOStream_SharedBuffer>(bytes), options) != 0) {
        return {};
    }
    if (!walk(ion, storage, writer.get())) return {};
    // The bytes are copied only after a successful close, since a binary Ion writer holds back
    // output until container lengths are known.
    if (writer->close(true) != 0) return {};
    return Bytes(bytes->begin(), bytes->end());
}

// Writes the text with its '#' string as a placeholder, then overwrites the type and content in
// place. Since no length changes, the lengths of the enclosing containers stay right. With type
// 0x50 and a body of three bytes, 83 23 23 23 becomes 53 followed by the body.
Bytes binaryBytesWithRawValue(MemoryBookStorage& storage, std::string const& ion, std::uint8_t type,
                              Bytes const& body) {
    // Lengths up to 127 take one type byte and, from 14 on, one length byte.
    std::size_t const length = body.size();
    // An empty body would leave no '#' to search for, and 127 is the most that one length byte can
    // hold.
    if (length == 0 || length > 127) return {};
    Bytes bytes = binaryBytes(storage, ion);
    Bytes marker;
    if (length < 14) {
        marker.push_back(static_cast<unsigned char>(0x80 | length));
    } else {
        // The low half 14 says that a length follows, and the high bit marks its last byte: 20
        // characters give 8E 94.
        marker = {0x8E, static_cast<unsigned char>(0x80 | length)};
    }
    std::size_t const header = marker.size();
    marker.insert(marker.end(), length, '#');
    auto const at = std::search(bytes.begin(), bytes.end(), marker.begin(), marker.end());
    // The marker includes its length, so a longer run of '#' does not match. The second search
    // starts one byte on to find a duplicate. Empty `bytes` from a failed conversion also end
    // here.
    if (at == bytes.end() ||
        std::search(at + 1, bytes.end(), marker.begin(), marker.end()) != bytes.end()) {
        return {};
    }
    *at = static_cast<unsigned char>((type & 0xF0) | (*at & 0x0F));
    std::copy(body.begin(), body.end(), at + static_cast<std::ptrdiff_t>(header));
    return bytes;
}

std::shared_ptr<qzio::__ISimpleIStream> binaryFragment(MemoryBookStorage& storage,
                                                       std::string const& ion) {
    return streamOver(binaryBytes(storage, ion));
}

std::shared_ptr<qzio::__ISimpleIStream> fragmentIn(MemoryBookStorage& storage, bool binary,
                                                   std::string const& ion) {
    // The text branch leaves the storage alone; only the binary one registers names.
    return binary ? binaryFragment(storage, ion) : textFragment(ion);
}

}  // namespace fragtest
