// Values written by the storage fragment writer read back by the fragment framework: every
// kind of property value, and object names that the storage's table does not know.
#include <gtest/gtest.h>

#include "TestBook.h"
#include "fragments/AbstractParserHandler.h"
#include "qzio/InputStreams.h"
#include "qzio/OutputStreams.h"
#include "qzsdk/PropertyList.h"
#include "writers/QZIonWriter.h"

namespace {

using fragtest::TestBook;
using qzsdk::PropertyValue;
using qzsdk::qzSymbol;
using qzsdk::SymbolID;

// Keeps every value of the struct.
class Collector : public qzsdk::AbstractParserHandler {
  public:
    // The list is shared with the caller, who reads the collected values from it once the parse is
    // over.
    Collector(qzsdk::IDigitalBook* book, std::shared_ptr<qzsdk::__PropertyList> list)
        : AbstractParserHandler(book), list_(std::move(list)) {}
    // Stores whatever arrives under its field's symbol without filtering, and returns 0 so that
    // the parse goes on.
    int setProperty(qzsdk::StreamParser&, SymbolID field, PropertyValue const& value) override {
        list_->setProperty(static_cast<qzsdk::ElementTypeExt>(field), value);
        return 0;
    }

  private:
    std::shared_ptr<qzsdk::__PropertyList> list_;
};

// Writes the list as one struct with the storage writer and reads it back.
std::shared_ptr<qzsdk::__PropertyList> roundTrip(TestBook& book, qzsdk::SymbolManager* manager,
                                                 std::shared_ptr<qzsdk::__PropertyList> const& list,
                                                 bool binary) {
    // The output stream and this function share the vector, so the written bytes can be read here
    // after the writer is closed.
    auto bytes = std::make_shared<std::vector<unsigned char>>();
    std::shared_ptr<qzsdk::QZIonWriter> writer;
    _ion_writer_options options{};
    options.binary_output = binary ? 1 : 0;
    EXPECT_EQ(
        qzsdk::QZIonWriter::createQZIonWriter(
            writer, manager, book.getStringTable(),
            std::make_shared<qzio::__SimpleOStream_SharedBuffer>(bytes), options, nullptr, nullptr),
        0);
    // The property list is written as fields, so it needs an open struct around it; the container
    // has to be finished before the writer is closed.
    EXPECT_EQ(writer->startContainer(0, tid_STRUCT), 0);
    EXPECT_EQ(writer->writePropertyList(0, list, false), 0);
    EXPECT_EQ(writer->finishContainer(), 0);
    // Closing comes before any reading, because the stream below is given the vector's data
    // pointer and size as they are at that moment.
    EXPECT_EQ(writer->close(false), 0);

    auto read = qzsdk::createNewPropertyList(&book);
    auto stream = std::make_shared<qzio::__SimpleIStream_Buffer>(
        bytes->data(), static_cast<unsigned>(bytes->size()), true);
    qzsdk::StreamParser parser(&book, stream, false, nullptr);
    Collector collector(&book, read);
    // Moves onto the one struct that was written; parseContainer then hands its fields to the
    // collector.
    EXPECT_EQ(parser.next(), 0);
    EXPECT_EQ(parser.parseContainer(&collector), 0);
    return read;
}

TEST(WriterRoundTrip, PropertyValuesReadBackEqual) {
    for (bool binary : {true, false}) {
        TestBook book;
        auto* strings = book.getStringTable();
        std::uint8_t blob[] = {1, 2, 3};
        qzsdk::TimeStamp when;
        when.year = 2024;
        when.month = 2;
        when.day = 29;
        when.precision = 7;  // year, month and day
        // The names mix vocabulary symbols from qzSymbol with own_ names that are added to this
        // book, so both kinds of field name go through the writer.
        std::vector<std::pair<SymbolID, PropertyValue>> const values = {
            {qzSymbol("width"), PropertyValue::fromInt(12, PropertyValue::em)},
            {qzSymbol("height"), PropertyValue::fromFloat(2.5f, PropertyValue::point)},
            {qzSymbol("keep_together"), PropertyValue(0x400, 0x21)},
            {qzSymbol("font_size"), PropertyValue(0x400, 7)},
            {qzSymbol("color"), PropertyValue::fromUnsignedInt(0xFF00FF00u)},
            {book.symbol("own_flag"), PropertyValue::fromBool(true)},
            {qzSymbol("font_family"), PropertyValue::fromString(strings, "serif", 5)},
            {qzSymbol("text_alignment"), PropertyValue::fromSymbol(qzSymbol("center"))},
            {book.symbol("own_list"),
             PropertyValue::fromList({PropertyValue(0x400, 1), PropertyValue(0x400, 2)})},
            {book.symbol("own_blob"), PropertyValue::fromBlob(blob, 3)},
            {book.symbol("own_time"), PropertyValue::fromTimeStamp(when)},
        };
        auto list = qzsdk::createNewPropertyList(&book);
        for (auto const& [name, value] : values) {
            list->setProperty(static_cast<qzsdk::ElementTypeExt>(name), value);
        }
        // The storage's own symbol manager is used here, unlike in the last test, which brings a
        // manager with a smaller local table.
        auto read = roundTrip(book, book.storage().getSymbolManager(), list, binary);
        for (auto const& [name, value] : values) {
            PropertyValue back = read->getProperty(static_cast<qzsdk::ElementTypeExt>(name));
            std::string label = book.symbolText(name) + (binary ? " binary" : " text");
            // Time stamps are compared by the time they hold, and other complex values only by
            // kind. The contents of the list and the blob are checked separately after the loop;
            // the remaining values must be equal as a whole.
            if (value.getKind() == qzsdk::PropertyValue::kTimeStamp) {
                EXPECT_TRUE(back.asTimeStamp() == value.asTimeStamp()) << label;
            } else if (value.isComplex()) {
                EXPECT_EQ(back.getKind(), value.getKind()) << label;
            } else {
                EXPECT_EQ(back, value) << label;
            }
        }
        std::vector<PropertyValue> elements;
        ASSERT_TRUE(read->getProperty(static_cast<qzsdk::ElementTypeExt>(book.symbol("own_list")))
                        .asListCopy(elements));
        ASSERT_EQ(elements.size(), 2u);
        EXPECT_EQ(elements[1].asInt(), 2);
        int length = 0;
        auto const* bytes =
            read->getProperty(static_cast<qzsdk::ElementTypeExt>(book.symbol("own_blob")))
                .asBlob(&length);
        // The length is asserted first, so that bytes[2] is known to lie inside the blob.
        ASSERT_EQ(length, 3);
        EXPECT_EQ(bytes[2], 3);
        // The payload of a string value is its index in the book's string table, so the text read
        // back must lead to the same entry as "serif".
        EXPECT_EQ(read->getProperty(static_cast<qzsdk::ElementTypeExt>(qzSymbol("font_family")))
                      .getPayload(),
                  strings->findStringIndex("serif", 5, false));
    }
}

// A storage whose local table knows only the vocabulary: object names travel as
// annotated texts and come back as the same book symbols.
class VocabularyOnlyManager : public qzsdk::SymbolManager {
  public:
    // The order matters: the local table is cloned while symbolTable_ still holds the manager's
    // own table, and only then is symbolTable_ pointed at the book's. The other way round, the
    // clone would take in the book's object names and the writer would have no unknown name to
    // spell out.
    explicit VocabularyOnlyManager(qzsdk::ISymbolTable* book) : SymbolManager(true) {
        localSymbolTable_ = symbolTable_->clone(allocationChain_.get());
        // If the book's table is of another class, the cast gives null and the manager keeps its
        // own table.
        auto* impl = dynamic_cast<qzsdk::SymbolTableImpl*>(book);
        // Built on an empty shared pointer, this one refers to the table without owning it. The
        // book must therefore outlive the manager.
        if (impl)
            symbolTable_ = std::shared_ptr<qzsdk::SymbolTableImpl>(std::shared_ptr<void>(), impl);
    }
    int loadSymbols() override { return 0; }
    // Symbols are passed through unchanged in both directions, so an id means the same to the
    // storage as to the book.
    SymbolID toStorageSymbol(SymbolID const& id) override { return id; }
    SymbolID fromStorageSymbol(SymbolID const& id) override { return id; }
};

TEST(WriterRoundTrip, ObjectNamesTravelAsAnnotatedText) {
    TestBook book;
    SymbolID style = book.symbol("chapter_style");
    // Declared after the book, so it is destroyed first, as its borrowed pointer to the book's
    // table requires.
    VocabularyOnlyManager manager(book.getSymbolTable());
    auto list = qzsdk::createNewPropertyList(&book);
    list->setProperty(static_cast<qzsdk::ElementTypeExt>(qzSymbol("style")),
                      PropertyValue::fromBookSymbol(style));
    auto read = roundTrip(book, &manager, list, true);
    // The whole value is compared, so the name must come back as the same symbol and also as a
    // book symbol, not as a string.
    EXPECT_EQ(read->getProperty(static_cast<qzsdk::ElementTypeExt>(qzSymbol("style"))),
              PropertyValue::fromBookSymbol(style));
}

}  // namespace
