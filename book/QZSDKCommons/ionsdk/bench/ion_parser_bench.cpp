// The parser's cost over the bare Ion reader: the same binary fragments walked by the
// reader alone, by a parser with a handler that only descends, and by pooled parsers.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ion_reader.h"
#include "ionsdk/IonParser.h"
#include "ionsdk/tests/IonBytes.h"
#include "qzio/InputStreams.h"

namespace {

using iontest::Bytes;

using iontest::value;
using iontest::varUInt;

void append(Bytes& out, Bytes const& more) {
    out.insert(out.end(), more.begin(), more.end());
}

// A style-like struct: symbols, integers, a float, a string and a short list.
Bytes element(int i) {
    Bytes fields;
    // Field ids run from 10 to 21, so each of the four kinds chosen by f % 4 appears three times
    // in an element.
    for (uint32_t f = 10; f < 22; ++f) {
        append(fields, varUInt(f));
        switch (f % 4) {
            case 0:
                append(fields, value(7, {static_cast<uint8_t>(f + 1)}));
                break;
            case 1:
                // The first body byte comes from i, so neighbouring elements differ: i = 1 gives
                // the bytes 01 10, which is 272.
                append(fields, value(2, {static_cast<uint8_t>(i), 0x10}));
                break;
            case 2:
                append(fields, value(4, {0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18}));
                break;
            default:
                append(fields, value(8, Bytes(12, 'a')));
                break;
        }
    }
    append(fields, varUInt(30));
    // The list body is written out by hand with the descriptor rule of value(): 0x21 is type 2
    // with length 1, so the list holds the integers 1, 2 and 3.
    append(fields, value(11, {0x21, 0x01, 0x21, 0x02, 0x21, 0x03}));
    return value(13, fields);
}

// A fragment: a list of `count` elements after the version marker.
Bytes fragment(int count) {
    // The items are gathered first because the list's descriptor, which stands in front of them,
    // needs their total length in bytes.
    Bytes items;
    for (int i = 0; i < count; ++i) append(items, element(i));
    Bytes out = {0xE0, 0x01, 0x00, 0xEA};
    append(out, value(11, items));
    return out;
}

// Reads every scalar the way the parser does, so both sides do the same Ion work.
void walkLevel(_ion_reader* reader) {
    // Each call handles one container level and recurses for the levels below. It returns at the
    // end of the level and also on a reader error, so a caller cannot tell the two apart.
    for (;;) {
        ION_TYPE type = tid_none;
        if (ion_reader_next(reader, &type) != 0 || type == tid_EOF) return;
        int32_t sid = 0;
        // The field id is fetched although nothing here uses it, because the parser passes one to
        // its handler with each value.
        ion_reader_get_field_sid(reader, &sid);
        int isNull = 0;
        ion_reader_is_null(reader, &isNull);
        // A typed null still reports its own type, so it has to be left out before the switch, or
        // it would be read or stepped into like a real value.
        if (isNull) continue;
        switch (type) {
            case tid_INT: {
                int64_t v = 0;
                ion_reader_read_int64(reader, &v);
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
                // The text is taken by pointer and length, as an Ion string carries its length
                // beside it. Making a std::string puts the cost of such a copy into the baseline.
                std::string copy(reinterpret_cast<char*>(v.value), v.length);
                benchmark::DoNotOptimize(copy);
                break;
            }
            case tid_STRUCT:
            case tid_LIST:
            case tid_SEXP:
                // The step in and the step out must stay paired. After stepping out, the next
                // ion_reader_next goes on with the sibling that follows the container.
                ion_reader_step_in(reader);
                walkLevel(reader);
                ion_reader_step_out(reader);
                break;
            default:
                break;
        }
    }
}

// This handler adds as little work as it can: it keeps integers from being optimized away and
// sends both kinds of container in the fragment back to the parser with itself as the handler.
// Other kinds of value go to the base class.
class Descend : public ionsdk::ParserHandler {
  public:
    int handle(ionsdk::IonParser*, ionsdk::SymbolID, long long v) override {
        benchmark::DoNotOptimize(v);
        return 0;
    }
    int handleStruct(ionsdk::IonParser* p, ionsdk::SymbolID) override {
        return p->parseNestedContent(this);
    }
    int handleList(ionsdk::IonParser* p, ionsdk::SymbolID) override {
        return p->parseNestedContent(this);
    }
};

// The stream is made over the vector's own data, so the callers keep the vector alive for their
// whole loop. A walk uses a stream up, which is why a new one is made for each pass.
std::shared_ptr<qzio::__ISimpleIStream> streamOver(Bytes const& bytes) {
    return std::make_shared<qzio::__SimpleIStream_Buffer>(
        bytes.data(), static_cast<unsigned int>(bytes.size()), false);
}

// The full price without reuse: each iteration makes the stream, opens a reader, walks the
// fragment and closes the reader.
void BM_BareReader(benchmark::State& state) {
    Bytes bytes = fragment(static_cast<int>(state.range(0)));
    _ion_reader_options options = ionsdk::IonParser::defaultReaderOptions();
    for (auto _ : state) {
        ionsdk::IonStreamState input;
        // The reader is given the address of this state, so the state has to live until
        // ion_reader_close.
        input.stream = streamOver(bytes);
        _ion_reader* reader = nullptr;
        ion_reader_open_stream(&reader, &input, ionsdk::ion_stream_reader_handler, &options);
        walkLevel(reader);
        ion_reader_close(reader);
    }
    // Iterations times the fragment size lets the library report bytes per second, which can be
    // compared between fragments of different sizes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

// The bare reader reused through resets, as the pooled parsers reuse theirs.
void BM_BareReaderReset(benchmark::State& state) {
    Bytes bytes = fragment(static_cast<int>(state.range(0)));
    _ion_reader_options options = ionsdk::IonParser::defaultReaderOptions();
    ionsdk::IonStreamState input;
    input.stream = streamOver(bytes);
    _ion_reader* reader = nullptr;
    // The reader is opened once, outside the timed loop. The stream it is opened on is replaced
    // before the first walk.
    ion_reader_open_stream(&reader, &input, ionsdk::ion_stream_reader_handler, &options);
    for (auto _ : state) {
        // The new stream goes into the same state object before the reset, since that object is
        // what the reader's input callback is given. INT64_MAX as the length sets no practical
        // limit, so the stream itself decides where the input ends.
        input.stream = streamOver(bytes);
        ion_reader_reset_stream_with_length(&reader, &input, ionsdk::ion_stream_reader_handler,
                                            INT64_MAX);
        walkLevel(reader);
    }
    ion_reader_close(reader);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

// A parser is created and destroyed in each iteration, which makes this the counterpart of
// BM_BareReader.
void BM_IonParser(benchmark::State& state) {
    Bytes bytes = fragment(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::shared_ptr<ionsdk::IonParser> parser;
        // The cast gives the null a type, so that the overload taking a symbol table is the one
        // chosen.
        ionsdk::IonParser::getInstance(parser, streamOver(bytes), nullptr,
                                       static_cast<ionsdk::SymbolTable const*>(nullptr));
        Descend handler;
        parser->parseIonSequence(&handler);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void BM_IonParserPooled(benchmark::State& state) {
    Bytes bytes = fragment(static_cast<int>(state.range(0)));
    // The pool stands outside the loop, so it outlives each parser that uses it and can carry
    // readers from one iteration to the next.
    ionsdk::IonReaderPool pool(5, nullptr, ionsdk::IonParser::defaultReaderOptions(), false);
    for (auto _ : state) {
        std::shared_ptr<ionsdk::IonParser> parser;
        ionsdk::IonParser::getInstance(parser, streamOver(bytes), &pool);
        Descend handler;
        parser->parseIonSequence(&handler);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

}  // namespace

// One element shows mostly the fixed cost of setting up; a hundred elements show mostly the cost
// per value.
BENCHMARK(BM_BareReader)->Arg(1)->Arg(100);
BENCHMARK(BM_BareReaderReset)->Arg(1)->Arg(100);
BENCHMARK(BM_IonParser)->Arg(1)->Arg(100);
BENCHMARK(BM_IonParserPooled)->Arg(1)->Arg(100);

BENCHMARK_MAIN();
