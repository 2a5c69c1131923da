// The writer through which model objects serialise themselves: property values of every
// kind, property lists, value lists and condition expressions, over the Ion object wrapper.
#include "writers/IonWriter.h"

#include <cstdint>
#include <unordered_map>

#include "ion_stream.h"
#include "ionsdk/SymbolText.h"
#include "writers/IdTranslationContext.h"

namespace qzsdk {

namespace {

// Turns property values into Ion. writePropertyValue picks a writer by the kind of the value, and
// the writers for lists, property lists and conditions call back into it for what they contain,
// passing field 0 where an element has no name. Integers are sorted further by field, since some
// fields encode symbols or packed numbers, and property lists are compacted to shorthands before
// they are written. Nested writers return at the first error without finishing the containers they
// have open. A result of 0 means no error, not that something was written, because unset values
// and empty lists are skipped.
constexpr int kWrapperFailed = 2;

// The fields render, float, keep_together and keep_lines_together give integers a special form in
// writeIntegerProperty; the other symbols here are names and values used in the output.
constexpr SymbolID kRender = qzSymbol("render");
constexpr SymbolID kFloat = qzSymbol("float");
constexpr SymbolID kKeepTogether = qzSymbol("keep_together");
constexpr SymbolID kKeepLinesTogether = qzSymbol("keep_lines_together");
constexpr SymbolID kValue = qzSymbol("value");
constexpr SymbolID kUnit = qzSymbol("unit");
constexpr SymbolID kFirst = qzSymbol("first");
constexpr SymbolID kLast = qzSymbol("last");
constexpr SymbolID kLeft = qzSymbol("left");
constexpr SymbolID kRight = qzSymbol("right");
constexpr SymbolID kTop = qzSymbol("top");
constexpr SymbolID kBottom = qzSymbol("bottom");
constexpr SymbolID kCenter = qzSymbol("center");
constexpr SymbolID kSnapBlock = qzSymbol("snap_block");

// Unit symbols of the unit codes 1 to 12 of numbers with a unit; 0 and others are px.
constexpr SymbolID kUnitSymbols[13] = {
    qzSymbol("px"), qzSymbol("pt"),        qzSymbol("percent"), qzSymbol("em"), qzSymbol("ex"),
    qzSymbol("lh"), qzSymbol("gridlines"), qzSymbol("rem"),     qzSymbol("ch"), qzSymbol("vw"),
    qzSymbol("vh"), qzSymbol("vmin"),      qzSymbol("vmax")};

// One property that can stand for four others when all four are present with equal values.
struct Shorthand {
    PropertyName shorthand;
    PropertyName sides[4];
};

// No shorthand in this table is a side of another entry, so the entries can be handled
// independently in one pass; their order only decides the order in which shorthands are appended.
constexpr Shorthand kShorthands[] = {
    {qzSymbol("margin"),
     {qzSymbol("margin_top"), qzSymbol("margin_left"), qzSymbol("margin_bottom"),
      qzSymbol("margin_right")}},
    {qzSymbol("padding"),
     {qzSymbol("padding_top"), qzSymbol("padding_left"), qzSymbol("padding_bottom"),
      qzSymbol("padding_right")}},
    {qzSymbol("border_weight"),
     {qzSymbol("border_weight_top"), qzSymbol("border_weight_left"),
      qzSymbol("border_weight_bottom"), qzSymbol("border_weight_right")}},
    {qzSymbol("border_color"),
     {qzSymbol("border_color_top"), qzSymbol("border_color_left"), qzSymbol("border_color_bottom"),
      qzSymbol("border_color_right")}},
    {qzSymbol("border_style"),
     {qzSymbol("border_style_top"), qzSymbol("border_style_left"), qzSymbol("border_style_bottom"),
      qzSymbol("border_style_right")}},
    {qzSymbol("border_radius"),
     {qzSymbol("border_radius_top_left"), qzSymbol("border_radius_top_right"),
      qzSymbol("border_radius_bottom_left"), qzSymbol("border_radius_bottom_right")}},
};

// Folds every Ion library error into one code, so the particular cause is not passed on.
int ionResult(ion_error_code err) {
    return err == 0 ? 0 : IonWriter::kWriteFailed;
}

// The same folding for results of the wrapper's own write methods.
int writeResult(int wrapperResult) {
    return wrapperResult == 0 ? 0 : IonWriter::kWriteFailed;
}

// A kind equal to base is a plain number; base + 1 to base + 12 are numbers with a unit.
bool isMeasureKind(std::uint32_t kind, std::uint32_t base) {
    return kind > base && kind <= base + 12;
}

// The placement symbol of a float value with exactly one placement; 0 otherwise.
SymbolID singlePlacement(int flags) {
    // The comparison is exact, so a combination such as 0x11 falls to the default, and centre
    // needs both bits of 0x44.
    switch (flags) {
        case 0x001:
            return kLeft;
        case 0x002:
            return kRight;
        case 0x010:
            return kTop;
        case 0x020:
            return kBottom;
        case 0x044:
            return kCenter;
        case 0x100:
            return kSnapBlock;
        default:
            return 0;
    }
}

}  // namespace

// The base class gets the underlying Ion table, or null without a table, while the format table
// itself is kept for findSymbolText.
IonWriter::IonWriter(ISymbolTable* table, qzds::IStringTable const* strings,
                     _ion_writer_options options, std::shared_ptr<IdTranslationContext> context)
    : ionsdk::IonWriter(table ? table->accessIonSymbolTable() : nullptr, strings, options),
      formatSymbolTable_(table),
      context_(std::move(context)) {}

IonWriter::~IonWriter() {
    context_.reset();
}

int IonWriter::createIonWriter(std::shared_ptr<IonWriter>& out, ISymbolTable* table,
                               qzds::IStringTable const* strings,
                               std::shared_ptr<qzio::__ISimpleOStream> const& stream,
                               _ion_writer_options options) {
    std::shared_ptr<IonWriter> writer(new IonWriter(table, strings, options, nullptr));
    // The caller's pointer is assigned only after open succeeds, so a failure leaves it as it was.
    if (writer->open(stream) != 0) return kWriteFailed;
    out = std::move(writer);
    return 0;
}

// A null table means the writer's own format table; the result is null for id 0 or if there is no
// table at all.
_ion_string* IonWriter::findSymbolText(SymbolID id, ISymbolTable* table) {
    if (id == 0) return nullptr;
    if (table == nullptr) table = formatSymbolTable_;
    if (table == nullptr) return nullptr;
    return ionsdk::storedSymbolText(table->accessIonSymbolTable(), id);
}

// Flushes the writer, then the stream beneath it, then closes. The pointer is cleared even when
// the close itself fails, so a second call returns kWrapperFailed; a failed flush returns earlier
// and leaves the pointer set.
int IonWriter::close(bool withSymbolTable) {
    if (ionWriter_ == nullptr) return kWrapperFailed;
    if (!withSymbolTable) {
        // This has to come before the flush, which could otherwise emit the table. Clearing the
        // ownership mark as well keeps the Ion writer from treating a table as its own to free.
        ionWriter_->symbol_table = nullptr;
        ionWriter_->owns_symbol_table = 0;
        ionWriter_->symbol_table_changed = 0;
    }
    int32_t written = 0;
    if (ion_writer_flush(ionWriter_, &written) != 0) return kWrapperFailed;
    if (ionWriter_->output != nullptr && ion_stream_flush(ionWriter_->output) != 0) {
        return kWrapperFailed;
    }
    ion_error_code closed = ion_writer_close(ionWriter_);
    ionWriter_ = nullptr;
    return closed == 0 ? 0 : kWrapperFailed;
}

int IonWriter::writeSymbolValue(SymbolID const& field, SymbolID const& value) {
    writeFieldName(field);
    // Zero stands for no symbol, and an id above INT32_MAX would not fit the signed type that the
    // Ion call takes.
    if (value == 0 || value > static_cast<SymbolID>(INT32_MAX)) return kWriteFailed;
    return ionResult(ion_writer_write_symbol_sid(ionWriter_, static_cast<int32_t>(value)));
}

int IonWriter::writeSharedSymbol(SymbolID const& field, SymbolID const& value) {
    SymbolID f = field, v = value;
    // The qualified name fixes the call to this class's version, even if a derived class has its
    // own.
    return IonWriter::writeSymbolValue(f, v);
}

// Does the same work as writeSharedSymbol, but is the route for kBookSymbol values, while kSymbol
// values take the other.
int IonWriter::writeSymbolField(SymbolID const& field, SymbolID const& value) {
    SymbolID f = field, v = value;
    return IonWriter::writeSymbolValue(f, v);
}

// Writes a struct of value and unit: 1.5 with unit code 3 becomes value 1.5, unit em. A kind
// without a unit is refused with 19 before anything is written.
int IonWriter::writeMeasure(SymbolID const& field, PropertyValue const& value) {
    std::uint32_t kind = value.getKind();
    bool isFloat = isMeasureKind(kind, PropertyValue::kFloatBit);
    if (!isFloat && !isMeasureKind(kind, PropertyValue::kIntegerBit)) return 19;
    if (startContainer(field, tid_STRUCT) != 0) return kWriteFailed;
    int rc = isFloat ? writeFloat(kValue, value.asFloat())
                     : writeInt64(kValue, static_cast<long long>(value.asInt()));
    if (rc != 0) return kWriteFailed;
    // The low byte of the kind is the unit code and indexes the table directly, so the bounds
    // check must stay in step with the table's 13 entries.
    std::uint32_t u = kind & 0xFF;
    SymbolID unit = u <= 12 ? kUnitSymbols[u] : kUnitSymbols[0];
    if (int r = writeSharedSymbol(kUnit, unit); r != 0) return r;
    return writeResult(finishContainer());
}

int IonWriter::writePropertyValue(SymbolID const& field, PropertyValue const& value) {
    std::uint32_t kind = value.getKind();
    // Nothing is written for an unset value, not even the field name, and the caller still gets
    // success.
    if (kind == PropertyValue::kUnset) return 0;
    if (value.isFloat()) {
        // Numbers with a unit must be caught before the plain write, which would lose the unit.
        if (isMeasureKind(kind, PropertyValue::kFloatBit)) return writeMeasure(field, value);
        return writeResult(writeFloat(field, value.asFloat()));
    }
    if (value.isInteger()) return writeIntegerProperty(field, value);
    switch (kind) {
        case PropertyValue::kBool:
            return writeResult(writeBool(field, value.getPayload() != 0));
        case PropertyValue::kString:
        case PropertyValue::kInlineString: {
            int length = 0;
            char const* text = value.asRawString(stringTable_, length);
            // A string whose text cannot be found is skipped like an unset value, without an
            // error.
            if (text == nullptr) return 0;
            return writeResult(writeString(field, text, length));
        }
        case PropertyValue::kSymbol:
            return writeSharedSymbol(field, value.getPayload());
        case PropertyValue::kBookSymbol:
            return writeSymbolField(field, value.getPayload());
        case PropertyValue::kList: {
            std::vector<PropertyValue> const* list = nullptr;
            // A missing list is an error, unlike an empty one, which writeList skips with success.
            if (!value.asList(&list) || list == nullptr) return kNoList;
            return writeList(field, *list);
        }
        case PropertyValue::kPropertyList:
            return writePropertyList(field, value.asPropertyList(), true);
        case PropertyValue::kCondition:
            return writeCondition(field, value.asCondition());
        case PropertyValue::kTimeStamp: {
            _ion_timestamp stamp{};
            value.asTimeStamp().toIonTimestamp(&stamp);
            return writeResult(writeTimestamp(field, &stamp));
        }
        case PropertyValue::kBlob: {
            int length = 0;
            std::uint8_t const* bytes = value.asBlob(&length);
            return writeResult(writeBlob(field, bytes, length));
        }
        default:
            return 0;
    }
}

// The field is tested before the unit, so under float and the keep fields an integer is read as
// flags or packed numbers whatever its kind. For render only 0 and 1 become symbols; other numbers
// go on to the general cases.
int IonWriter::writeIntegerProperty(SymbolID const& field, PropertyValue const& value) {
    if (field == kRender) {
        int n = value.asInt();
        if (n == 0) return writePropertyValue(field, PropertyValue::fromSymbol(qzSymbol("block")));
        if (n == 1) return writePropertyValue(field, PropertyValue::fromSymbol(qzSymbol("inline")));
    }
    if (field == kFloat) return writeFloatFlags(field, value);
    if (field == kKeepLinesTogether || field == kKeepTogether) {
        return writeKeepTogether(field, value);
    }
    if (isMeasureKind(value.getKind(), PropertyValue::kIntegerBit)) {
        return writeMeasure(field, value);
    }
    // An unsigned value is taken from the payload directly, while the others go through asInt and
    // keep their sign when widened.
    long long n = value.getKind() == PropertyValue::kUnsignedInt
                      ? static_cast<long long>(value.getPayload())
                      : static_cast<long long>(value.asInt());
    return writeResult(writeInt64(field, n));
}

// No flags write nothing, a single placement writes a bare symbol, and other combinations write a
// list: 0x11 gives top, left.
int IonWriter::writeFloatFlags(SymbolID const& field, PropertyValue const& value) {
    int flags = value.asInt();
    if (flags == 0) return 0;
    if (SymbolID single = singlePlacement(flags); single != 0) {
        return writePropertyValue(field, PropertyValue::fromSymbol(single));
    }
    if (ionsdk::IonWriter::startContainer(field, tid_LIST) != 0) return kWriteFailed;
    struct Bit {
        int mask;
        SymbolID symbol;
    };
    // The table order is the order of symbols in the output, independent of the bit values.
    static constexpr Bit kOrder[] = {{0x10, kTop},   {0x20, kBottom}, {0x01, kLeft},
                                     {0x02, kRight}, {0x44, kCenter}, {0x100, kSnapBlock}};
    for (Bit const& bit : kOrder) {
        // Either bit of 0x44 is enough here, unlike in singlePlacement: 0x04 alone ends up as a
        // list holding only center. Bits outside the table are ignored.
        if ((flags & bit.mask) == 0) continue;
        if (int rc = writePropertyValue(0, PropertyValue::fromSymbol(bit.symbol)); rc != 0) {
            return rc;
        }
    }
    return writeResult(ionsdk::IonWriter::finishContainer());
}

// Two counts are packed in one integer, first in the low four bits and last in the next four: 0x32
// gives first 2 and last 3. A count of zero is left out of the struct, and higher bits are
// ignored.
int IonWriter::writeKeepTogether(SymbolID const& field, PropertyValue const& value) {
    int n = value.asInt();
    if (n == 0) return 0;
    if (ionsdk::IonWriter::startContainer(field, tid_STRUCT) != 0) return kWriteFailed;
    if ((n & 0xF) != 0 && writeInt64(kFirst, n & 0xF) != 0) return kWriteFailed;
    if (((n >> 4) & 0xF) != 0 && writeInt64(kLast, (n >> 4) & 0xF) != 0) return kWriteFailed;
    return writeResult(ionsdk::IonWriter::finishContainer());
}

// An empty list leaves no trace of its field. Unset elements are skipped by writePropertyValue, so
// the written list can be shorter than the one given.
int IonWriter::writeList(SymbolID const& field, std::vector<PropertyValue> const& values) {
    if (values.empty()) return 0;
    if (startContainer(field, tid_LIST) != 0) return kWriteFailed;
    for (PropertyValue const& element : values) {
        if (int rc = writePropertyValue(0, element); rc != 0) return rc;
    }
    return writeResult(finishContainer());
}

// A condition without an expression is a leaf and writes its value; otherwise its parts are
// written in order, recursively, inside an Ion S-expression. A null condition, at the top or
// nested, ends the write with 1.
int IonWriter::writeCondition(SymbolID const& field, ICondition const* condition) {
    // The name is set once here because the container below is opened by a direct Ion call that
    // takes no field; what follows is therefore written with field 0.
    writeFieldName(field);
    if (condition == nullptr) return 1;
    std::vector<ICondition*> const* expression = condition->getExpression();
    if (expression == nullptr || expression->empty()) {
        return writePropertyValue(0, condition->getValue());
    }
    if (ion_writer_start_container(ionWriter_, tid_SEXP) != 0) return kWriteFailed;
    for (ICondition const* sub : *expression) {
        if (int rc = writeCondition(0, sub); rc != 0) return rc;
    }
    return ionResult(ion_writer_finish_container(ionWriter_));
}

// Writes the list's local properties, as a struct of their own or, with asStruct false, straight
// into the container the caller has open. A null list counts as empty and gives an empty struct.
int IonWriter::writePropertyList(SymbolID const& field, std::shared_ptr<__PropertyList> const& list,
                                 bool asStruct) {
    Properties properties;
    if (list) list->getLocalProperties(properties);
    // The compaction reorders and replaces entries of this local vector only.
    compactShorthandProperties(properties);
    if (asStruct) {
        if (startContainer(field, tid_STRUCT) != 0) return kWriteFailed;
    } else {
        writeFieldName(field);
    }
    for (auto const& [name, value] : properties) {
        if (int rc = writePropertyValue(name, value); rc != 0) return rc;
    }
    if (asStruct && finishContainer() != 0) return kWriteFailed;
    return 0;
}

// Replaces four equal sides by their shorthand: color plus four margins of the same value become
// color, margin. Remaining properties keep their order and the new shorthands follow them.
void IonWriter::compactShorthandProperties(Properties& properties) {
    // Fewer than four properties cannot fill a set of sides.
    if (properties.size() < 4) return;
    std::unordered_map<PropertyName, std::size_t> firstAt;
    // emplace does not overwrite, so a repeated name keeps its first position.
    for (std::size_t i = 0; i < properties.size(); ++i) firstAt.emplace(properties[i].first, i);
    std::vector<bool> removed(properties.size(), false);
    bool any = false;
    for (Shorthand const& s : kShorthands) {
        // A shorthand that is already present is left alone together with its sides, as adding
        // another would give the name twice.
        if (firstAt.count(s.shorthand) != 0) continue;
        std::size_t at[4];
        bool complete = true;
        // The search stops at the first missing side, so the positions in at are all set only when
        // complete is still true.
        for (int i = 0; i < 4 && complete; ++i) {
            auto found = firstAt.find(s.sides[i]);
            complete = found != firstAt.end();
            if (complete) at[i] = found->second;
        }
        if (!complete) continue;
        PropertyValue first = properties[at[0]].second;  // a copy: the vector grows below
        if (!(properties[at[1]].second == first && properties[at[2]].second == first &&
              properties[at[3]].second == first)) {
            continue;
        }
        // Entries are only marked here, because erasing them now would shift the positions stored
        // in firstAt.
        for (std::size_t i : at) removed[i] = true;
        properties.emplace_back(s.shorthand, first);
        // The marks must grow along with the properties, since the final loop reads both by the
        // same index.
        removed.push_back(false);
        any = true;
    }
    if (!any) return;
    Properties kept;
    kept.reserve(properties.size());
    for (std::size_t i = 0; i < properties.size(); ++i) {
        // Marked entries are dropped and the rest moved over in order, which is why the old vector
        // is swapped out afterwards.
        if (!removed[i]) kept.push_back(std::move(properties[i]));
    }
    properties.swap(kept);
}

}  // namespace qzsdk
