// The writer wrapper: binary output read back through the parser, text output as text,
// field names and annotations by id, symbol tables at close, and storing symbol tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IonBytes.h"
#include "Recorder.h"
#include "ionsdk/IonParser.h"
#include "ionsdk/IonWriter.h"
#include "ionsdk/SymbolTable.h"
#include "qzio/OutputStreams.h"

namespace {

using namespace iontest;
using ionsdk::IonAllocationChain;
using ionsdk::IonParser;
using ionsdk::IonWriter;
using ionsdk::SymbolID;
using ionsdk::SymbolTable;
using Events = std::vector<std::string>;

// Writes values through IonWriter into a shared byte buffer, then checks the result as raw bytes,
// as text, or by parsing it again into Recorder events. The fixture registers two names up front,
// and their ids serve as field names, symbols and annotations. Output is examined only after
// close, which pushes out what the writer still holds. Further tests store symbol tables in
// streams and use an output that accepts nothing.
class Writer : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(SymbolTable::createLocalSymbolTable(&chain_, table_), 0);
        margin_ = table_->registerSymbol("margin", 0);
        style_ = table_->registerSymbol("style", 0);
    }
    std::shared_ptr<IonWriter> open(bool binary) {
        // Each call starts a new buffer, so a test that opens several writers sees only the output
        // of the last one. The stream shares the buffer, which keeps it readable once the writer
        // is closed.
        bytes_ = std::make_shared<std::vector<unsigned char>>();
        // The braces zero every option, so only the choice between binary and text differs from
        // the defaults.
        _ion_writer_options options{};
        options.binary_output = binary ? 1 : 0;
        std::shared_ptr<IonWriter> writer;
        EXPECT_EQ(IonWriter::createIonWriter(
                      writer, table_->accessIonSymbolTable(), nullptr,
                      std::make_shared<qzio::__SimpleOStream_SharedBuffer>(bytes_), options),
                  0);
        return writer;
    }
    std::string text() const { return std::string(bytes_->begin(), bytes_->end()); }
    Bytes bytes() const { return Bytes(bytes_->begin(), bytes_->end()); }
    // With a null table the parser has only the symbols that the stream itself brings along.
    Events readBack(SymbolTable const* table) {
        std::shared_ptr<IonParser> parser;
        EXPECT_EQ(IonParser::getInstance(parser, streamOf(bytes()), &chain_, table), 0);
        Recorder recorder;
        EXPECT_EQ(parser->parseIonSequence(&recorder), 0);
        return recorder.events;
    }

    // The chain is declared first so that it is destroyed last, after the table created on it.
    IonAllocationChain chain_;
    std::shared_ptr<SymbolTable> table_;
    SymbolID margin_, style_;
    std::shared_ptr<std::vector<unsigned char>> bytes_;
};

TEST_F(Writer, BinaryValuesReadBackWithTheirIds) {
    auto writer = open(true);
    _ion_timestamp when{};
    ASSERT_EQ(ion_timestamp_for_second(&when, 2023, 7, 14, 10, 20, 30), 0);
    unsigned char blob[] = {'b', 'l'};
    // Field id 0 stands for no field name, as needed at the top level and inside a list.
    EXPECT_EQ(writer->startContainer(0, tid_STRUCT), 0);
    EXPECT_EQ(writer->writeInt64(margin_, -42), 0);
    EXPECT_EQ(writer->writeString(style_, "serif", 5), 0);
    EXPECT_EQ(writer->writeBool(margin_, true), 0);
    // 1.5 is exact as a float, so widening it to a double on the way back does not change the
    // printed text.
    EXPECT_EQ(writer->writeFloat(style_, 1.5f), 0);
    EXPECT_EQ(writer->writeSymbol(margin_, style_), 0);
    EXPECT_EQ(writer->writeBlob(style_, blob, 2), 0);
    EXPECT_EQ(writer->writeTimestamp(margin_, &when), 0);
    EXPECT_EQ(writer->startContainer(style_, tid_LIST), 0);
    // The last argument makes the text a symbol instead of a string, as the final check on the
    // events shows.
    EXPECT_EQ(writer->writeText(0, "word", 4, true), 0);
    // The first call ends the list and the second the struct; both must be finished before close.
    EXPECT_EQ(writer->finishContainer(), 0);
    EXPECT_EQ(writer->finishContainer(), 0);
    ASSERT_EQ(writer->close(true), 0);

    std::string m = std::to_string(margin_), s = std::to_string(style_);
    Events events = readBack(nullptr);  // the stream carries its own symbol table
    // These are the struct line, seven scalar fields, the list line, its one element, and a
    // finished line each for the list, the struct and the whole stream.
    ASSERT_EQ(events.size(), 13u);
    EXPECT_EQ(events[1], "  int " + m + " -42");
    EXPECT_EQ(events[2], "  string " + s + " serif");
    EXPECT_EQ(events[3], "  bool " + m + " true");
    EXPECT_EQ(events[4], "  double " + s + " 1.5");
    EXPECT_EQ(events[5], "  symbol " + m + " " + s);
    EXPECT_EQ(events[6], "  lob " + s + " bl");
    EXPECT_EQ(events[7], "  timestamp " + m + " 2023-7-14 10:20:30");
    EXPECT_EQ(events[8], "  list " + s);
    // The name word was in no table beforehand, so its id is not fixed and only the 13 characters
    // before it are compared.
    EXPECT_EQ(events[9].substr(0, 13), "    symbol 0 ");
}

TEST_F(Writer, CloseFlagDecidesWhetherTheSymbolTableIsWritten) {
    for (bool withTable : {false, true}) {
        auto writer = open(true);
        ASSERT_EQ(writer->writeSymbol(0, margin_), 0);
        ASSERT_EQ(writer->close(withTable), 0);
        Bytes out = bytes();
        // Four marker bytes and at least one byte of a value must be there before out[4] is read.
        ASSERT_GE(out.size(), 5u);
        EXPECT_EQ(Bytes(out.begin(), out.begin() + 4), kMarker);
        // A symbol table is an annotation wrapper (type 14) ahead of the symbol (type 7).
        EXPECT_EQ(out[4] >> 4, withTable ? 14 : 7) << withTable;
        // The symbol is the last thing written and its id fits in one byte, so the id ends the
        // output with or without a table.
        EXPECT_EQ(out.back(), static_cast<unsigned char>(margin_)) << withTable;
    }
}

TEST_F(Writer, TextNamesFieldsAndAnnotationsByTheirText) {
    auto writer = open(false);
    // Annotations are collected before the value they belong to and come out in the order they
    // were added, whether given by id or by text.
    EXPECT_EQ(writer->addAnnotation(style_), 0);
    EXPECT_EQ(writer->addAnnotation("note", 4), 0);
    EXPECT_EQ(writer->startContainer(0, tid_STRUCT), 0);
    EXPECT_EQ(writer->writeInt64(margin_, 3), 0);
    // Had the field name been kept from this call, the output would show style twice or in front
    // of the wrong value.
    EXPECT_EQ(writer->writeText(style_, nullptr, 0, false), 0);  // nothing, not even the name
    EXPECT_EQ(writer->writeSymbol(style_, margin_), 0);
    EXPECT_EQ(writer->finishContainer(), 0);
    ASSERT_EQ(writer->close(false), 0);
    EXPECT_EQ(text(), "style::note::{margin:3,style:margin}");
}

TEST_F(Writer, MissingTextsAndArgumentsFail) {
    auto writer = open(false);
    EXPECT_EQ(writer->writeFieldName(SymbolID(0)), 0);  // outside a struct: nothing to write
    // The table has no id 4000, so there is no text to write for it.
    EXPECT_EQ(writer->writeFieldName(SymbolID(4000)), 2);
    EXPECT_EQ(writer->addAnnotation(SymbolID(4000)), 2);
    EXPECT_EQ(writer->addAnnotation(SymbolID(0)), 2);
    // A null text is refused even when it comes with a length above zero.
    EXPECT_EQ(writer->addAnnotation(nullptr, 3), 2);
    EXPECT_EQ(writer->addAnnotation(static_cast<_ion_string*>(nullptr)), 2);
    EXPECT_EQ(writer->writeFieldName(static_cast<_ion_string*>(nullptr)), 2);
    EXPECT_EQ(writer->writeIonString(nullptr, false), 2);
    // The length is signed, and a negative one is an error, not a request to measure the text.
    EXPECT_EQ(writer->writeText(0, "abc", -1, false), 2);
    // Only container types can be started; an int type is turned away before anything is opened,
    // so the next call finds nothing to finish.
    EXPECT_EQ(writer->startContainer(0, tid_INT), 2);
    EXPECT_EQ(writer->finishContainer(), 2);  // nothing open
    EXPECT_EQ(writer->symbolText(0), nullptr);
    ASSERT_NE(writer->symbolText(margin_), nullptr);
    EXPECT_EQ(writer->open(std::make_shared<qzio::__SimpleOStream_Buffer>()), 2);  // already open
    EXPECT_EQ(writer->close(false), 0);
    // The first close succeeded, so a second one has no open writer to work on.
    EXPECT_EQ(writer->close(false), 2);

    std::shared_ptr<IonWriter> none;
    EXPECT_EQ(IonWriter::createIonWriter(none, table_->accessIonSymbolTable(), nullptr, nullptr,
                                         _ion_writer_options{}),
              2);
    EXPECT_FALSE(none);
    // The raw-pointer overload follows the same rule as the shared one: on failure it gives its
    // error code and the caller holds no writer.
    IonWriter* raw = nullptr;
    EXPECT_EQ(IonWriter::createIonWriter(&raw, table_->accessIonSymbolTable(), nullptr, nullptr,
                                         _ion_writer_options{}),
              2);
    EXPECT_EQ(raw, nullptr);
}

TEST_F(Writer, LongOutputCrossesTheStreamWindow) {
    auto writer = open(false);
    // Three full windows and 17 bytes more make the writer drain its buffer several times and end
    // on a partly filled one. The letter q needs no escaping, so the output is the text between
    // two quotes.
    std::string longText(3 * ionsdk::kIonStreamBufferSize + 17, 'q');
    ASSERT_EQ(writer->writeString(0, longText.data(), static_cast<int>(longText.size())), 0);
    ASSERT_EQ(writer->close(false), 0);
    EXPECT_EQ(text(), "\"" + longText + "\"");
}

TEST_F(Writer, UnclosedWriterIsClosedWithItsOwner) {
    auto writer = open(true);
    // The list is left open as well, so the destructor has to cope with an unfinished container.
    ASSERT_EQ(writer->startContainer(0, tid_LIST), 0);
    writer.reset();  // a writer left open is closed by its destructor, leaking nothing
}

// Storing symbol tables.

TEST_F(Writer, SharedTableRoundTripsThroughAStream) {
    std::shared_ptr<SymbolTable> shared;
    ASSERT_EQ(SymbolTable::createSharedSymbolTable(&chain_, "QZ_demo", 2, shared), 0);
    shared->registerSymbol("x", 0);
    shared->registerSymbol("y", 0);

    auto textOut = std::make_shared<std::vector<unsigned char>>();
    ASSERT_EQ(shared->unloadToIonStream(
                  std::make_shared<qzio::__SimpleOStream_SharedBuffer>(textOut), false),
              0);
    EXPECT_EQ(std::string(textOut->begin(), textOut->end()),
              "$ion_shared_symbol_table::{name:\"QZ_demo\",version:2,symbols:[\"x\",\"y\"]}");

    auto binaryOut = std::make_shared<std::vector<unsigned char>>();
    ASSERT_EQ(shared->unloadToIonStream(
                  std::make_shared<qzio::__SimpleOStream_SharedBuffer>(binaryOut), true),
              0);
    std::shared_ptr<SymbolTable> loaded;
    ASSERT_EQ(SymbolTable::createLocalSymbolTable(&chain_, loaded), 0);
    // The table is loaded from binary here, while the check above covered the text form of the
    // same symbols.
    ASSERT_EQ(
        loaded->loadFromIonStream(streamOf(Bytes(binaryOut->begin(), binaryOut->end())), true), 0);
    // y is the second symbol of the shared table. An id of 2 instead of one after the system
    // symbols shows that the loaded table took over the numbering of the shared one.
    EXPECT_EQ(loaded->stringToSymbol("y", 0), 2u);
    // A missing stream gives 4 here, not the 2 that IonWriter returns for one.
    EXPECT_EQ(shared->unloadToIonStream(nullptr, true), 4);
}

TEST_F(Writer, LocalTableIsWrittenWithItsImports) {
    std::shared_ptr<SymbolTable> shared;
    ASSERT_EQ(SymbolTable::createSharedSymbolTable(&chain_, "QZ_demo", 1, shared), 0);
    shared->registerSymbol("x", 0);
    std::shared_ptr<SymbolTable> local;
    ASSERT_EQ(SymbolTable::createLocalSymbolTable(&chain_, local), 0);
    // The import comes before the table's own name is registered, so that name is numbered after
    // the imported x.
    ASSERT_EQ(local->import(shared.get()), 0);
    local->registerSymbol("own", 0);
    auto out = std::make_shared<std::vector<unsigned char>>();
    ASSERT_EQ(
        local->unloadToIonStream(std::make_shared<qzio::__SimpleOStream_SharedBuffer>(out), false),
        0);
    std::string written(out->begin(), out->end());
    // Searching backwards from position 0 can match only at the start, so this is a test for the
    // prefix.
    EXPECT_EQ(written.rfind("$ion_symbol_table::{", 0), 0u) << written;
    // max_id is 1 because the shared table holds a single symbol.
    EXPECT_NE(written.find("imports:[{name:\"QZ_demo\",version:1,max_id:1}]"), std::string::npos)
        << written;
    // x must not be listed here: it reaches a reader through the import, and only names added
    // locally are spelled out.
    EXPECT_NE(written.find("symbols:[\"own\"]"), std::string::npos) << written;
}

}  // namespace

namespace {

// Claims to be valid but takes no bytes, so the failure shows up only when something is written.
class FullStream : public qzio::__ISimpleOStream {
  public:
    unsigned int writeBytes(unsigned char const*, unsigned int) override { return 0; }
    bool isValid() const override { return true; }
    bool seekAbsolute(unsigned long long) override { return false; }
    unsigned long long position() const override { return 0; }
};

TEST(WriterShortWrite, FailedCloseLeavesTheWriterToItsDestructor) {
    std::shared_ptr<IonWriter> writer;
    ASSERT_EQ(IonWriter::createIonWriter(writer, nullptr, nullptr, std::make_shared<FullStream>(),
                                         _ion_writer_options{}),
              2);  // without a symbol table the writer cannot be set up
    EXPECT_FALSE(writer);
    IonAllocationChain chain;
    std::shared_ptr<SymbolTable> table;
    ASSERT_EQ(SymbolTable::createLocalSymbolTable(&chain, table), 0);
    ASSERT_EQ(IonWriter::createIonWriter(writer, table->accessIonSymbolTable(), nullptr,
                                         std::make_shared<FullStream>(), _ion_writer_options{}),
              0);
    // This succeeds because the value still sits in the writer's buffer; the stream is first asked
    // to take it at close.
    ASSERT_EQ(writer->writeInt64(0, 1), 0);
    EXPECT_EQ(writer->close(false), 2);  // the stream took nothing
    EXPECT_EQ(writer->close(false), 2);  // still open, still refused
    // The writer is declared before the chain and the table, so without this reset it would be
    // destroyed after them.
    writer.reset();                      // the destructor gives up the bytes and frees everything
}

}  // namespace
