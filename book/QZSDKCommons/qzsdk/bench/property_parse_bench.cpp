// The cost of reading fragments into property lists over walking the same bytes with the
// bare Ion reader: what the object wrapper and the property values add on the hot path.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ion_reader.h"
#include "ionsdk/IonParser.h"
#include "ionsdk/tests/IonBytes.h"
#include "qzio/InputStreams.h"
#include "qzsdk/PropertyList.h"

namespace {

using iontest::Bytes;
using qzsdk::PropertyValue;

using iontest::value;
using iontest::varUInt;

// The two arguments must be different vectors: inserting a vector's own range into itself is
// undefined.
void append(Bytes& out, Bytes const& more) {
    out.insert(out.end(), more.begin(), more.end());
}

// A style-like struct of format properties: symbols, integers, floats, strings, a list.
Bytes element(int i) {
    Bytes fields;
    // Twelve fields, 10 to 21, with the kind picked by the remainder of the id, so there are three
    // of each kind. Field 10 leaves 2 and is a float, 11 a string, 12 a symbol and 13 an integer.
    for (uint32_t f = 10; f < 22; ++f) {
        append(fields, varUInt(f));
        switch (f % 4) {
            case 0:
                append(fields, value(7, {static_cast<uint8_t>(f + 1)}));
                break;
            case 1:
                // Ion stores integer magnitudes high byte first, so element 1 gets 0x0110, which
                // is 272. The cast would repeat values from element 256 on; the benchmarks stop at
                // 100.
                append(fields, value(2, {static_cast<uint8_t>(i), 0x10}));
                break;
            case 2:
                append(fields, value(4, {0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18}));
                break;
            default:
                // Twelve bytes stay below 14, the point where Ion needs a separate length field
                // after the type byte.
                append(fields, value(8, Bytes(12, 'a')));
                break;
        }
    }
    append(fields, varUInt(110));  // gradient_stops
    append(fields, value(11, {0x21, 0x01, 0x21, 0x02, 0x21, 0x03}));
    return value(13, fields);
}

// Lays out one top-level list of count structs. The stream declares no symbol table of its own, so
// both benchmarks work with field ids and not with their names.
Bytes fragment(int count) {
    Bytes items;
    for (int i = 0; i < count; ++i) append(items, element(i));
    // Ion's binary version marker, which has to come first for the reader to take the bytes as
    // binary.
    Bytes out = {0xE0, 0x01, 0x00, 0xEA};
    append(out, value(11, items));
    return out;
}

// Reading uses a stream up, so both benchmarks call this anew in each iteration. Their bytes are
// declared outside the loop and outlive the streams made over them.
std::shared_ptr<qzio::__ISimpleIStream> streamOver(Bytes const& bytes) {
    return std::make_shared<qzio::__SimpleIStream_Buffer>(
        bytes.data(), static_cast<unsigned int>(bytes.size()), false);
}

// Reads every scalar, as the property handlers below do.
void walkLevel(_ion_reader* reader) {
    for (;;) {
        ION_TYPE type = tid_none;
        // The reader reports tid_EOF at the end of a container as well as of the stream, which is
        // what ends a nested call. An error also ends just this level, and the caller still steps
        // out.
        if (ion_reader_next(reader, &type) != 0 || type == tid_EOF) return;
        int32_t sid = 0;
        // The id is fetched and dropped, to match the parser, which hands the field id to its
        // handlers.
        ion_reader_get_field_sid(reader, &sid);
        switch (type) {
            case tid_INT: {
                int64_t v = 0;
                ion_reader_read_int64(reader, &v);
                // Keeps the compiler from discarding a read whose result is otherwise unused.
                benchmark::DoNotOptimize(v);
                break;
            }
            case tid_FLOAT: {
                double v = 0;
                ion_reader_read_double(reader, &v);
                benchmark::DoNotOptimize(v);
                break;
            }
            case tid_SYMBOL: {
                int32_t v = 0;
                ion_reader_read_symbol_sid(reader, &v);
                benchmark::DoNotOptimize(v);
                break;
            }
            case tid_STRING: {
                _ion_string v;
                ion_reader_read_string(reader, &v);
                benchmark::DoNotOptimize(v);
                break;
            }
            case tid_STRUCT:
            case tid_LIST:
                // Step in and step out must stay paired: stepping out puts the reader behind the
                // container, so that the loop goes on with its next sibling. For these fragments
                // the recursion runs four levels deep: stream, list, struct and inner list.
                ion_reader_step_in(reader);
                walkLevel(reader);
                ion_reader_step_out(reader);
                break;
            default:
                break;
        }
    }
}

// Collects the values of a list.
class ListHandler : public ionsdk::ParserHandler {
  public:
    // The field id is ignored, since list items carry no field name. The narrowing to int loses
    // nothing for the small items written by element().
    int handle(ionsdk::IonParser*, ionsdk::SymbolID, long long v) override {
        values.push_back(PropertyValue::fromInt(static_cast<int>(v), PropertyValue::px));
        return 0;
    }
    std::vector<PropertyValue> values;
};

// Fills one property list from the fields of a struct.
class StructHandler : public ionsdk::ParserHandler {
  public:
    // The string table is borrowed and must outlive the handler.
    StructHandler(qzds::IStringTable const* strings)
        : strings_(strings), list(qzsdk::createNewPropertyList(nullptr)) {}
    int handle(ionsdk::IonParser*, ionsdk::SymbolID f, long long v) override {
        list->setProperty(f, PropertyValue::fromInt(static_cast<int>(v), PropertyValue::px));
        return 0;
    }
    int handle(ionsdk::IonParser*, ionsdk::SymbolID f, double v) override {
        // The parser delivers doubles but a property holds a float, so precision is dropped here.
        list->setProperty(f, PropertyValue::fromFloat(static_cast<float>(v), PropertyValue::px));
        return 0;
    }
    int handleSymbol(ionsdk::IonParser*, ionsdk::SymbolID f, ionsdk::SymbolID v) override {
        list->setProperty(f, PropertyValue::fromSymbol(v));
        return 0;
    }
    int handle(ionsdk::IonParser*, ionsdk::SymbolID f, std::string const& v) override {
        list->setProperty(
            f, PropertyValue::fromString(strings_, v.data(), static_cast<int>(v.size())));
        return 0;
    }
    int handleList(ionsdk::IonParser* p, ionsdk::SymbolID f) override {
        ListHandler items;
        // The parser calls back into items during this call, so its values are complete once it
        // returns. On failure the code is passed up and the property stays unset.
        if (int rc = p->parseNestedContent(&items); rc != 0) return rc;
        list->setProperty(f, PropertyValue::fromList(items.values));
        return 0;
    }

  private:
    qzds::IStringTable const* strings_;

  public:
    std::shared_ptr<qzsdk::__PropertyList> list;
};

// The top-level list: one property list per struct.
class FragmentHandler : public ionsdk::ParserHandler {
  public:
    explicit FragmentHandler(qzds::IStringTable const* strings) : strings_(strings) {}
    // A fresh handler per struct keeps the fields of neighbours apart. A list is added only after
    // its struct was read without error, so a failure leaves no half-filled entry behind.
    int handleStruct(ionsdk::IonParser* p, ionsdk::SymbolID) override {
        StructHandler fields(strings_);
        if (int rc = p->parseNestedContent(&fields); rc != 0) return rc;
        lists.push_back(std::move(fields.list));
        return 0;
    }
    int handleList(ionsdk::IonParser* p, ionsdk::SymbolID) override {
        // Passing the same handler down makes the structs inside the list arrive at handleStruct
        // above.
        return p->parseNestedContent(this);
    }
    std::vector<std::shared_ptr<qzsdk::__PropertyList>> lists;

  private:
    qzds::IStringTable const* strings_;
};

void BM_BareReaderTraversal(benchmark::State& state) {
    Bytes bytes = fragment(static_cast<int>(state.range(0)));
    _ion_reader_options options = ionsdk::IonParser::defaultReaderOptions();
    for (auto _ : state) {
        ionsdk::IonStreamState input;
        // The reader pulls its bytes through input, so input must outlive it; the close at the end
        // of the body comes before input is destroyed. Opening is timed too, which weighs most
        // with a single struct.
        input.stream = streamOver(bytes);
        _ion_reader* reader = nullptr;
        ion_reader_open_stream(&reader, &input, ionsdk::ion_stream_reader_handler, &options);
        walkLevel(reader);
        ion_reader_close(reader);
    }
    // Both benchmarks count the same bytes per iteration, which makes their throughputs directly
    // comparable.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_BareReaderTraversal)->Arg(1)->Arg(100);

void BM_ParseIntoPropertyLists(benchmark::State& state) {
    qzsdk::__PropertyList::initialize();
    auto strings = qzds::IStringTable::create();
    Bytes bytes = fragment(static_cast<int>(state.range(0)));
    // The pool stands outside the loop, so its construction isn't timed, while the parser, the
    // handler and the lists are made and dropped in each iteration.
    ionsdk::IonReaderPool pool(5, nullptr, ionsdk::IonParser::defaultReaderOptions(), false);
    for (auto _ : state) {
        std::shared_ptr<ionsdk::IonParser> parser;
        ionsdk::IonParser::getInstance(parser, streamOver(bytes), &pool);
        FragmentHandler handler(strings.get());
        parser->parseIonSequence(&handler);
        // A parse that stopped early would look fast. With argument 100 the handler must end up
        // with 100 lists; otherwise the run is reported as an error. Leaving by break still
        // reaches terminate below.
        if (handler.lists.size() != static_cast<std::size_t>(state.range(0))) {
            state.SkipWithError("fragment not read whole");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    qzsdk::__PropertyList::terminate();
}
BENCHMARK(BM_ParseIntoPropertyLists)->Arg(1)->Arg(100);

}  // namespace

BENCHMARK_MAIN();
