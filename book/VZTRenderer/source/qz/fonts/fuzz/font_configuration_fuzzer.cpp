// Feeds the font configuration reader's handlers with arbitrary value trees: the bytes are
// read as a small program of values (open struct, open list, close, string, symbol, integer)
// whose field names come from the configuration's own vocabulary and a few others.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qz/fonts/FontDataBuilder.h"

using namespace qz::fontaccess;

namespace {

const char* const kNames[] = {"",
                              "font-families",
                              "altered-font-families",
                              "font-substitutes",
                              "family_name",
                              "filename",
                              "weight",
                              "slant",
                              "key",
                              "value",
                              "weight-original",
                              "slant-original",
                              "stretch-original",
                              "weight-altered",
                              "slant-altered",
                              "stretch-altered",
                              "style",
                              "faces"};
constexpr uint32_t kNameCount = uint32_t(sizeof(kNames) / sizeof(kNames[0]));
const char* const kTexts[] = {"", "bold", "Italic", "condensed", "a.ttf", "songti", "x"};
constexpr uint32_t kTextCount = uint32_t(sizeof(kTexts) / sizeof(kTexts[0]));

struct Value {
    enum Kind { String, Symbol, Int, Struct, List } kind;
    uint32_t field;
    uint32_t text;
    std::vector<Value> children;
};

// Builds the tree: depth is bounded so that deep inputs cannot exhaust the stack.
std::vector<Value> decode(const uint8_t* data, size_t size) {
    std::vector<Value> top;
    std::vector<std::vector<Value>*> open{&top};
    for (size_t i = 0; i + 1 < size; i += 2) {
        const uint8_t op = data[i] % 6;
        const uint32_t arg = data[i + 1];
        std::vector<Value>& into = *open.back();
        switch (op) {
            case 0:
            case 1:
                if (open.size() > 16) break;
                into.push_back({op == 0 ? Value::Struct : Value::List, arg % kNameCount, 0, {}});
                open.push_back(&into.back().children);
                break;
            case 2:
                if (open.size() > 1) open.pop_back();
                break;
            case 3:
                into.push_back(
                    {Value::String, arg % kNameCount, (arg / kNameCount) % kTextCount, {}});
                break;
            case 4:
                into.push_back({Value::Symbol, arg % kNameCount, 0, {}});
                break;
            default:
                into.push_back({Value::Int, arg % kNameCount, 0, {}});
        }
    }
    return top;
}

class Symbols : public ionsdk::SymbolTable {
  public:
    bool symbolToString(ionsdk::SymbolID id, std::string& text) const override {
        if (id >= kNameCount) return false;
        text = kNames[id];
        return true;
    }
};

class TreeParser : public ionsdk::IonParser {
  public:
    explicit TreeParser(std::vector<Value> top) : top_(std::move(top)) {}
    int parseNext() override {
        ++index_;
        current_ = index_ < top_.size() ? &top_[index_] : nullptr;
        return 0;
    }
    bool atEnd() override { return index_ >= top_.size(); }
    int parseNestedContent(ionsdk::ParserHandler& handler) override {
        const Value* container = current_;
        if (container == nullptr ||
            (container->kind != Value::Struct && container->kind != Value::List)) {
            return -1;
        }
        for (const Value& child : container->children) {
            current_ = &child;
            int rc = 0;
            switch (child.kind) {
                case Value::String:
                    rc = handler.handle(this, child.field, std::string(kTexts[child.text]));
                    break;
                case Value::Symbol:
                    rc = handler.handleSymbol(this, child.field, 1);
                    break;
                case Value::Int:
                    rc = handler.handle(this, child.field, int64_t(7));
                    break;
                case Value::Struct:
                    rc = handler.handleStruct(this, child.field);
                    break;
                case Value::List:
                    rc = handler.handleList(this, child.field);
                    break;
            }
            current_ = container;
            if (rc != 0) return rc;
        }
        return handler.finished(this);
    }
    ionsdk::SymbolTable* accessSymbolTable() override { return &symbols_; }

  private:
    std::vector<Value> top_;
    size_t index_ = size_t(-1);
    const Value* current_ = nullptr;
    Symbols symbols_;
};

class EmptyStream : public qzio::__ISimpleIStream {
  public:
    unsigned int readBytes(unsigned char*, unsigned int) const override { return 0; }
    bool isValid() const override { return true; }
    bool seekAbsolute(unsigned long long) const override { return true; }
    unsigned long long position() const override { return 0; }
    unsigned long long dataLength() const override { return 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<Value> top = decode(data, size);
    ionsdk::setIonParserFactory(
        [&top](std::shared_ptr<ionsdk::IonParser>& out, std::shared_ptr<qzio::__ISimpleIStream>) {
            out = std::make_shared<TreeParser>(std::move(top));
            return 0;
        });
    FontDataBuilder builder;
    builder.parse(std::make_shared<EmptyStream>());
    ionsdk::setIonParserFactory(nullptr);
    return 0;
}
