// The parser's walk over hand-assembled binary Ion: callbacks per kind, nulls, containers,
// blobs in their three forms, annotations, nesting limits and declared lengths.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <string>
#include <vector>

#include "IonBytes.h"
#include "Recorder.h"
#include "TestSanitizers.h"
#include "ionsdk/IonParser.h"

namespace {

using namespace iontest;
using ionsdk::IonParser;
using ionsdk::IonParserBlobStreamConfig;
using ionsdk::IonParserConfig;
using Events = std::vector<std::string>;

std::shared_ptr<IonParser> open(std::shared_ptr<qzio::__ISimpleIStream> stream) {
    std::shared_ptr<IonParser> parser;
    // EXPECT is used since ASSERT needs a function that returns void. After a failure the parser
    // may be null, so some callers check it again.
    EXPECT_EQ(IonParser::getInstance(parser, std::move(stream), nullptr,
                                     static_cast<ionsdk::SymbolTable const*>(nullptr)),
              0);
    return parser;
}

std::shared_ptr<IonParser> open(Bytes const& bytes) {
    return open(streamOf(bytes));
}

// The input leaves out the version marker and the events leave out the closing "finished"; the
// test adds both.
struct WalkCase {
    char const* name;
    Bytes input;
    Events events;
};

class Walk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(Walk, ReportsEachValueOnce) {
    WalkCase const& c = GetParam();
    auto parser = open(cat({kMarker, c.input}));
    ASSERT_TRUE(parser);
    Recorder recorder;
    EXPECT_EQ(parser->parseIonSequence(&recorder), 0);
    Events expected = c.events;
    expected.push_back("finished");
    EXPECT_EQ(recorder.events, expected);
}

// An event is the kind, the field id and the value, indented by two spaces for each open
// container. Values outside a struct have field id 0. Nulls, padding and local symbol tables cause
// no event, so their cases expect only what stands around them.
INSTANTIATE_TEST_SUITE_P(
    IonParser, Walk,
    ::testing::Values(
        WalkCase{"empty", {}, {}},
        WalkCase{"bools", cat({boolean(true), boolean(false)}), {"bool 0 true", "bool 0 false"}},
        WalkCase{"ints",
                 cat({integer(0), integer(300), integer(-5), integer(INT64_MAX)}),
                 {"int 0 0", "int 0 300", "int 0 -5", "int 0 9223372036854775807"}},
        WalkCase{"float", float64(2.5), {"double 0 2.5"}},
        WalkCase{"decimal", decimal(-2, 1234), {"double 0 12.34"}},
        WalkCase{"negative decimal", decimal(-1, -15), {"double 0 -1.5"}},
        WalkCase{"timestamp", timestamp(2024, 2, 29, 13, 5, 9), {"timestamp 0 2024-2-29 13:5:9"}},
        WalkCase{"system symbol", symbol(4), {"symbol 0 4"}},
        WalkCase{"local symbol", cat({localSymbols({"alpha"}), symbol(10)}), {"symbol 0 10"}},
        WalkCase{"string", str("hello"), {"string 0 hello"}},
        WalkCase{"long string", str(std::string(40, 'x')), {"string 0 " + std::string(40, 'x')}},
        WalkCase{"empty string", str(""), {"string 0 "}},
        WalkCase{"blob", blob({'a', 'b'}), {"lob 0 ab"}},
        WalkCase{"clob", clob({'c'}), {"lob 0 c"}}, WalkCase{"empty blob", blob({}), {"lob 0 "}},
        WalkCase{"nulls of every type",
                 cat({{0x0F},
                      null(1),
                      null(2),
                      null(4),
                      null(5),
                      null(6),
                      null(7),
                      null(8),
                      null(9),
                      null(10),
                      null(11),
                      null(12),
                      null(13)}),
                 {}},
        WalkCase{"struct fields",
                 structure({field(4, integer(7)), field(5, str("v")), field(6, null(2)),
                            field(7, symbol(1))}),
                 {"struct 0", "  int 4 7", "  string 5 v", "  symbol 7 1", "  finished"}},
        WalkCase{"nested containers",
                 list({sexp({integer(1)}), structure({field(9, list({}))})}),
                 {"list 0", "  sexp 0", "    int 0 1", "    finished", "  struct 0", "    list 9",
                  "      finished", "    finished", "  finished"}},
        WalkCase{"annotated value", annotated({4, 5}, integer(3)), {"int 0 3"}},
        WalkCase{"nop padding", cat({{0x00}, integer(1), {0x01, 0x00}}), {"int 0 1"}}),
    [](auto const& info) {
        std::string name = info.param.name;
        for (char& ch : name) {
            // GoogleTest accepts only letters, digits and underscores in these names, so "negative
            // decimal" becomes negative_decimal. Names must still differ after the change. The
            // cast is needed because isalnum is undefined for negative char values.
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return name;
    });

TEST(IonParser, NullHandlerConsumesTheLevelWithoutCalls) {
    auto parser = open(cat({kMarker, structure({field(4, integer(1))}), integer(2)}));
    // Without a handler the parse still succeeds, and it moves past the struct as well as the
    // integer behind it.
    EXPECT_EQ(parser->parseIonSequence(nullptr), 0);
    EXPECT_EQ(parser->parseNext(), 0);  // at the end: no more values, no error
}

TEST(IonParser, HandlerResultsStopTheParse) {
    Bytes input = cat({kMarker, structure({field(4, integer(1))}), integer(2)});
    {
        auto parser = open(input);
        Recorder recorder;
        recorder.containerResult = 77;
        // A nonzero result from the container callback comes back unchanged and ends the parse at
        // once: the integer 2 is not reported, and neither is the end of the level.
        EXPECT_EQ(parser->parseIonSequence(&recorder), 77);
        EXPECT_EQ(recorder.events, Events{"struct 0"});
    }
    {
        auto parser = open(input);
        Recorder recorder;
        recorder.descend = false;  // the container is skipped as a whole
        EXPECT_EQ(parser->parseIonSequence(&recorder), 0);
        // A handler that returns 0 without asking for the contents loses only those contents; the
        // parser goes on with the next sibling.
        EXPECT_EQ(recorder.events, (Events{"struct 0", "int 0 2", "finished"}));
    }
    {
        auto parser = open(input);
        Recorder recorder;
        recorder.finishedResult = 13;
        // What the handler returns at the end of the level becomes the result of the whole parse,
        // even though each value was read without an error.
        EXPECT_EQ(parser->parseIonSequence(&recorder), 13);
    }
}

TEST(IonParser, TakenLobBufferIsNotOfferedAgain) {
    auto parser = open(cat({kMarker, blob({'x', 'y', 'z'})}));
    Recorder recorder;
    recorder.takeLobs = true;
    EXPECT_EQ(parser->parseIonSequence(&recorder), 0);
    // Once the handler has taken ownership of the buffer in the first callback, no "lob" event
    // follows. The bytes are compared separately, from the buffer that was taken.
    EXPECT_EQ(recorder.events, (Events{"lobref 0", "finished"}));
    EXPECT_EQ(recorder.taken, (std::vector<unsigned char>{'x', 'y', 'z'}));
}

TEST(IonParser, MissingStreamIsRefused) {
    std::shared_ptr<IonParser> parser;
    // Both overloads are tried with a null stream, and the typed nulls choose between them. Each
    // must return 4 and leave the output pointer empty.
    EXPECT_EQ(IonParser::getInstance(parser, nullptr, static_cast<ionsdk::IonReaderPool*>(nullptr)),
              4);
    EXPECT_FALSE(parser);
    EXPECT_EQ(IonParser::getInstance(parser, nullptr, std::shared_ptr<IonParserConfig>()), 4);
    EXPECT_FALSE(parser);
}

TEST(IonParser, EmptyStreamOnlyFinishes) {
    // No bytes at all and a lone version marker count as the same thing: a level with no values,
    // which still reports its end.
    for (Bytes const& input : {Bytes{}, kMarker}) {
        auto parser = open(input);
        ASSERT_TRUE(parser);
        Recorder recorder;
        recorder.finishedResult = 6;
        EXPECT_EQ(parser->parseIonSequence(&recorder), 6);
        EXPECT_EQ(recorder.events, Events{"finished"});
    }
}

TEST(IonParser, AnnotationOfTheCurrentValue) {
    struct Probe : ionsdk::ParserHandler {
        int handle(IonParser* p, ionsdk::SymbolID, long long) override {
            // Both outputs start with recognizable values, so that the checks below show what the
            // call leaves in them.
            int id = -1;
            std::string text = "unchanged";
            results.push_back(p->getCurrentAnnotation(id, text));
            ids.push_back(id);
            texts.push_back(text);
            return 0;
        }
        std::vector<int> results, ids;
        std::vector<std::string> texts;
    } probe;
    // The local table makes "tag" id 10, the first id after the system symbols. The second integer
    // has no annotation.
    auto parser =
        open(cat({kMarker, localSymbols({"tag"}), annotated({10, 4}, integer(1)), integer(2)}));
    EXPECT_EQ(parser->parseIonSequence(&probe), 0);
    EXPECT_EQ(probe.results, (std::vector<int>{0, 0}));
    // Of the annotations 10 and 4 only the first is reported. For the plain value the call still
    // succeeds and empties the text, while the id is -1, the same as its starting value.
    EXPECT_EQ(probe.ids, (std::vector<int>{10, -1}));
    EXPECT_EQ(probe.texts, (std::vector<std::string>{"tag", ""}));
}

TEST(IonParser, CurrentPositionIsTheValueContent) {
    struct Probe : ionsdk::ParserHandler {
        int handle(IonParser* p, ionsdk::SymbolID, std::string const&) override {
            unsigned long long at = 0;
            EXPECT_EQ(p->getCurrentPosition(at), 0);
            positions.push_back(at);
            return 0;
        }
        std::vector<unsigned long long> positions;
    } probe;
    auto parser = open(cat({kMarker, str("ab"), str("cd")}));
    EXPECT_EQ(parser->parseIonSequence(&probe), 0);
    // The stream has moved past each string's text when the handler sees it.
    ASSERT_EQ(probe.positions.size(), 2u);
    // Only the order is compared, so the test does not depend on how far ahead the reader buffers
    // its input.
    EXPECT_LT(probe.positions[0], probe.positions[1]);
}

// Blobs delivered as streams.

struct StreamingCase {
    char const* name;
    // Going by the cases below, 0 never streams, 1 streams each blob, and 2 streams only blobs
    // whose field and first annotation were selected.
    int mode;
    bool selectTag;  // field 4 with annotation 10 selected
    // The blob, with its annotations if it has any, which the test places in field 4 of a struct.
    Bytes value;
    char const* event;
};

class BlobStreaming : public ::testing::TestWithParam<StreamingCase> {};

TEST_P(BlobStreaming, FollowsTheModeRule) {
    StreamingCase const& c = GetParam();
    // The configuration holds only a raw pointer to this object, so it is declared before the
    // parser and therefore outlives it.
    IonParserBlobStreamConfig blobs;
    blobs.mode = c.mode;
    // The selection is keyed by field id and holds annotation ids: here field 4 with annotation
    // 10, which the local symbol table names "tag".
    if (c.selectTag) blobs.selected[4].insert(10);
    auto config = std::make_shared<IonParserConfig>();
    config->blobStreamConfig = &blobs;
    std::shared_ptr<IonParser> parser;
    ASSERT_EQ(
        IonParser::getInstance(
            parser, streamOf(cat({kMarker, localSymbols({"tag"}), structure({field(4, c.value)})})),
            config),
        0);
    Recorder recorder;
    EXPECT_EQ(parser->parseIonSequence(&recorder), 0);
    EXPECT_EQ(recorder.events,
              (Events{"struct 0", std::string("  ") + c.event, "  finished", "finished"}));
}

// Each streamed case has a partner in which one condition is missing. With the annotations 5 and
// 10, the selected 10 comes second, so the blob is delivered whole as a "lob" event.
INSTANTIATE_TEST_SUITE_P(
    IonParser, BlobStreaming,
    ::testing::Values(
        StreamingCase{"never", 0, true, annotated({10}, blob({'q'})), "lob 4 q"},
        StreamingCase{"every", 1, false, blob({'q'}), "lobstream 4 q"},
        StreamingCase{"selected", 2, true, annotated({10}, blob({'q'})), "lobstream 4 q"},
        StreamingCase{"selected by first annotation only", 2, true, annotated({5, 10}, blob({'q'})),
                      "lob 4 q"},
        StreamingCase{"not selected", 2, false, annotated({10}, blob({'q'})), "lob 4 q"},
        StreamingCase{"no annotation", 2, true, blob({'q'}), "lob 4 q"}),
    [](auto const& info) {
        std::string name = info.param.name;
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return name;
    });

TEST(IonParser, StreamedBlobComesFromACloneOfTheInput) {
    IonParserBlobStreamConfig blobs;
    blobs.mode = 1;
    auto config = std::make_shared<IonParserConfig>();
    config->blobStreamConfig = &blobs;
    std::string text(5000, 'b');
    // Different first and last bytes make a blob offset that is wrong by even one byte show up in
    // the checks below.
    text.front() = 'F';
    text.back() = 'L';
    // These three bytes stand before the Ion data. Offsets counted from the parser's start must
    // have 3 added before they are used on the clone, which begins at position 0.
    Bytes prefix = {'p', 'r', 'e'};
    Bytes input =
        cat({prefix, kMarker, str("s"), blob(Bytes(text.begin(), text.end())), integer(9)});
    auto source = std::make_shared<CloneableStream>(std::make_shared<Bytes const>(input));
    source->seekAbsolute(prefix.size());  // the parser starts where the stream stands
    std::shared_ptr<IonParser> parser;
    ASSERT_EQ(IonParser::getInstance(parser, source, config), 0);
    Recorder recorder;
    EXPECT_EQ(parser->parseIonSequence(&recorder), 0);
    // One streamed blob costs exactly one clone; the string and the integer need none.
    EXPECT_EQ(source->clones, 1);
    ASSERT_EQ(recorder.events.size(), 4u);
    EXPECT_EQ(recorder.events[0], "string 0 s");
    // The first 13 characters are "lobstream 0 F", which is enough to show that the stream begins
    // at the blob's first byte.
    EXPECT_EQ(recorder.events[1].substr(0, 13), "lobstream 0 F");
    EXPECT_EQ(recorder.events[2], "int 0 9");  // the blob itself was skipped by the reader

    // The recorder kept the stream, and it is read here after the parse has ended. That works
    // because it has its own cursor, apart from the parser's input.
    auto blob = recorder.lastStream;
    ASSERT_TRUE(blob);
    EXPECT_EQ(blob->dataLength(), 5000u);
    // Seeking to the length itself is refused, so 4999 is the last position that can be reached.
    // CloneableStream differs here and accepts its own length.
    EXPECT_FALSE(blob->seekAbsolute(5000));
    ASSERT_TRUE(blob->seekAbsolute(4999));
    unsigned char last[4] = {};
    // Four bytes are asked for but only one is left before the blob's end. The read must stop
    // there and not run on into the integer that follows in the input.
    EXPECT_EQ(blob->readBytes(last, sizeof last), 1u);
    EXPECT_EQ(last[0], 'L');
    EXPECT_EQ(blob->readBytes(last, sizeof last), 0u);
}

// Faults in the input.

TEST(IonParser, DeepNestingIsRefusedNotFollowed) {
    Bytes nested = integer(1);
    for (int i = 0; i < 300; ++i) nested = value(11, nested);  // lists under 300 lists
    auto parser = open(cat({kMarker, nested}));
    Recorder recorder;  // descends into every container it sees
    EXPECT_EQ(parser->parseIonSequence(&recorder), 4);
    int depth = 0;
    // The indentation shows the depth at two spaces per level, so the deepest event's indentation
    // is halved before it is compared.
    for (auto const& e : recorder.events) depth = std::max(depth, int(e.find_first_not_of(' ')));
    // The parse may report events up to the limit before it fails, but it must not go on down
    // through the 300 lists.
    EXPECT_LE(depth / 2, IonParser::kMaxNestingDepth + 1);
}

TEST(IonParser, NestingWithinTheLimitIsFollowed) {
    Bytes nested = integer(1);
    // The integer ends up inside exactly kMaxNestingDepth lists, the deepest nesting that must
    // still succeed.
    for (int i = 0; i < IonParser::kMaxNestingDepth; ++i) nested = value(11, nested);
    auto parser = open(cat({kMarker, nested}));
    Recorder recorder;
    EXPECT_EQ(parser->parseIonSequence(&recorder), 0);
    // Each list adds one event before the integer, so the integer's event has the index
    // kMaxNestingDepth and is indented by twice that number of spaces.
    EXPECT_EQ(recorder.events[IonParser::kMaxNestingDepth],
              std::string(2 * IonParser::kMaxNestingDepth, ' ') + "int 0 1");
}

struct DeclaredLengthCase {
    // Used as the test name without any change, so it may hold only letters, digits and
    // underscores.
    char const* name;
    Bytes input;
};

class DeclaredLength : public ::testing::TestWithParam<DeclaredLengthCase> {};

#if defined(QZ_TEST_ASAN)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
// Atomic because the allocation hook can be called from more than one thread.
std::atomic<size_t> largestAllocation{0};
void noteAllocation(const volatile void*, size_t size) {
    size_t seen = largestAllocation.load();
    // Keeps the maximum without a lock. When another thread changes the value first, the exchange
    // fails and loads the new value into seen, and the loop ends as soon as that is at least size.
    // The hook must not allocate, or it would call itself.
    while (size > seen && !largestAllocation.compare_exchange_weak(seen, size)) {
    }
}
void noteFree(const volatile void*) {}
// The largest single allocation made while `run` runs; 0 when it cannot be observed.
template <class F>
size_t largestAllocationDuring(F run) {
    // A static local installs the hooks only on the first call, since they stay in place for the
    // rest of the process.
    static bool installed = __sanitizer_install_malloc_and_free_hooks(noteAllocation, noteFree);
    (void)installed;
    // Reset just before the run, so that earlier allocations by the test or by GoogleTest do not
    // count.
    largestAllocation = 0;
    run();
    return largestAllocation.load();
}
#else
// Without the sanitizer nothing is measured. The returned 0 passes the size check, so only the
// result and the events are really tested in such a build.
template <class F>
size_t largestAllocationDuring(F run) {
    run();
    return 0;
}
#endif

// A length field that promises more bytes than the input holds ends the parse with a
// reader error instead of an allocation of the promised size.
TEST_P(DeclaredLength, BeyondTheInputFails) {
    auto parser = open(cat({kMarker, GetParam().input}));
    Recorder recorder;
    int result = 0;
    size_t largest = largestAllocationDuring([&] { result = parser->parseIonSequence(&recorder); });
    // Any error will do, because the inputs break off in different kinds of value and the test
    // does not fix a code.
    EXPECT_NE(result, 0);
    // 16 MiB is far below the claims of 1 and 2 GiB, so an allocation of the promised size would
    // fail here. The 3 MiB clob lies under the limit and is covered by the result and the events
    // alone.
    EXPECT_LT(largest, 16u << 20);
    // Finding "lob" at position 0 means that a top-level blob or clob was delivered although its
    // bytes are missing. The complete blob inside the struct case is indented, so it may be
    // reported.
    for (auto const& e : recorder.events) EXPECT_EQ(e.rfind("lob", 0), std::string::npos) << e;
}

// Unlike value(), this writes the long form with a length that has nothing to do with the body. A
// claim of 3 MiB for a clob starts with 9E 01 40 00 80, however few bytes follow.
Bytes claimed(int tid, uint64_t length, Bytes const& body) {
    return cat({{static_cast<uint8_t>(tid << 4 | 14)}, varUInt(length), body});
}

// 0x7FFFFFF0 still fits in a signed 32-bit integer, so these lengths do not turn negative on the
// way and are wrong only because the input ends early.
INSTANTIATE_TEST_SUITE_P(
    IonParser, DeclaredLength,
    ::testing::Values(DeclaredLengthCase{"blob2GiB", claimed(10, 0x7FFFFFF0u, {'a', 'b'})},
                      DeclaredLengthCase{"clob3MiB", claimed(9, 3u << 20, Bytes(100, 'c'))},
                      DeclaredLengthCase{"string2GiB", claimed(8, 0x7FFFFFF0u, {'a'})},
                      DeclaredLengthCase{"struct1GiB",
                                         claimed(13, 1u << 30, field(4, blob({'a'})))}),
    [](auto const& info) { return std::string(info.param.name); });

TEST(IonParser, LargeBlobArrivesWhole) {
    Bytes big(3u << 20);
    // The pattern repeats only after 256 bytes, so a piece that is lost, repeated or shifted by
    // any other distance changes the result.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
    auto parser = open(cat({kMarker, blob(big)}));
    struct Keep : ionsdk::ParserHandler {
        int handleLob(IonParser*, ionsdk::SymbolID, unsigned char const* d,
                      unsigned int n) override {
            // The bytes are copied during the callback, so the comparison after the parse does not
            // depend on how long the parser keeps its buffer.
            got.assign(d, d + n);
            return 0;
        }
        Bytes got;
    } keep;
    EXPECT_EQ(parser->parseIonSequence(&keep), 0);
    EXPECT_EQ(keep.got, big);
}

TEST(IonParser, ResetReadsAnotherStream) {
    auto parser = open(cat({kMarker, integer(1)}));
    Recorder first;
    // The first stream is read to its end before the reset, so the parser is reused from its
    // finished state.
    EXPECT_EQ(parser->parseIonSequence(&first), 0);
    Bytes second = cat({kMarker, integer(2), integer(3)});
    EXPECT_EQ(
        parser->resetParserWithStream(streamOf(second), static_cast<long long>(second.size())), 0);
    Recorder recorder;
    EXPECT_EQ(parser->parseIonSequence(&recorder), 0);
    // Only the values of the second stream appear, and its end is reported again, so nothing of
    // the first parse is carried over.
    EXPECT_EQ(recorder.events, (Events{"int 0 2", "int 0 3", "finished"}));
    // A null stream is refused with 4 here too, the same result that getInstance gives for one.
    EXPECT_EQ(parser->resetParserWithStream(nullptr, 0), 4);
}

TEST(IonParser, AfterRecoveryEveryCallFailsCleanly) {
    auto parser = open(cat({kMarker, integer(1)}));
    // After this call the parser object still exists but can no longer read. Both ways of parsing
    // must return an error, the symbol table must be null, and the handler must not be called, not
    // even for the end of the level.
    parser->recoverFromError();
    Recorder recorder;
    EXPECT_NE(parser->parseIonSequence(&recorder), 0);
    EXPECT_NE(parser->parseNestedContent(&recorder), 0);
    EXPECT_EQ(parser->accessSymbolTable(), nullptr);
    EXPECT_TRUE(recorder.events.empty());
}

}  // namespace
