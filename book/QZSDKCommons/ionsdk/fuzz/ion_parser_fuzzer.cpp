// Any bytes through the Ion parser, with a handler that descends into every container,
// takes some LOB buffers, asks for annotations and positions, and reads streamed blobs.
// The first byte chooses the blob streaming mode, whether a reader pool is used and
// whether the input can be cloned, or has the bytes loaded as a symbol table instead.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "ionsdk/BlobStream.h"
#include "ionsdk/IonParser.h"
#include "qzio/InputStreams.h"

namespace {

using ionsdk::IonParser;
using ionsdk::SymbolID;

class Walker : public ionsdk::ParserHandler {
  public:
    int handle(IonParser* p, SymbolID, long long) override { return look(p); }
    int handle(IonParser* p, SymbolID, std::string const&) override { return look(p); }
    int handleLobRef(IonParser*, SymbolID,
                     std::unique_ptr<unsigned char, ionsdk::BlobRefDeleter>& d,
                     unsigned int n) override {
        if (n % 2 == 1) d.reset();  // take and free every other buffer
        return 0;
    }
    int handleLobStream(IonParser*, SymbolID, std::shared_ptr<ionsdk::BlobStream> s) override {
        unsigned char buffer[256];
        while (s->readBytes(buffer, sizeof buffer) > 0) {
        }
        s->seekAbsolute(s->dataLength() / 2);
        return 0;
    }
    int handleStruct(IonParser* p, SymbolID) override { return p->parseNestedContent(this); }
    int handleList(IonParser* p, SymbolID) override { return p->parseNestedContent(this); }
    int handleSExp(IonParser* p, SymbolID) override { return p->parseNestedContent(this); }

  private:
    int look(IonParser* p) {
        int id = 0;
        std::string text;
        p->getCurrentAnnotation(id, text);
        unsigned long long at = 0;
        p->getCurrentPosition(at);
        return 0;
    }
};

// Memory input that can be cloned, so that streamed blobs are read from a clone.
class CloneableInput : public qzio::__ISimpleIStream {
  public:
    CloneableInput(uint8_t const* data, size_t size) : data_(data), size_(size) {}
    using qzio::__ISimpleIStream::readBytes;
    unsigned int readBytes(unsigned char* buffer, unsigned int count) const override {
        size_t n = count < size_ - cursor_ ? count : size_ - cursor_;
        for (size_t i = 0; i < n; ++i) buffer[i] = data_[cursor_ + i];
        cursor_ += n;
        return static_cast<unsigned int>(n);
    }
    bool isValid() const override { return true; }
    bool seekAbsolute(unsigned long long p) const override {
        if (p > size_) return false;
        cursor_ = p;
        return true;
    }
    unsigned long long position() const override { return cursor_; }
    unsigned long long dataLength() const override { return size_; }
    bool isCloneable() override { return true; }
    int clone(std::shared_ptr<qzio::__ISimpleIStream>& out) override {
        out = std::make_shared<CloneableInput>(data_, size_);
        return 0;
    }

  private:
    uint8_t const* data_;
    size_t size_;
    mutable size_t cursor_ = 0;
};

ionsdk::IonReaderPool& pool() {
    static ionsdk::IonReaderPool shared(2, nullptr, IonParser::defaultReaderOptions(), false);
    return shared;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    uint8_t choice = data[0];
    std::shared_ptr<qzio::__ISimpleIStream> stream;
    if (choice & 8) {
        stream = std::make_shared<CloneableInput>(data + 1, size - 1);
    } else {
        stream = std::make_shared<qzio::__SimpleIStream_Buffer>(
            data + 1, static_cast<unsigned int>(size - 1), false);
    }
    ionsdk::IonParserBlobStreamConfig blobs;
    blobs.mode = choice & 3;
    blobs.selected[4].insert(10);
    auto config = std::make_shared<ionsdk::IonParserConfig>();
    config->blobStreamConfig = &blobs;
    if (choice & 4) config->readerPool = &pool();
    if (choice & 16) {
        // The same bytes as a stored symbol table, shared or local, used once loaded.
        ionsdk::IonAllocationChain chain;
        std::shared_ptr<ionsdk::SymbolTable> table;
        if (ionsdk::SymbolTable::createLocalSymbolTable(&chain, table) != 0) return 0;
        if (table->loadFromIonStream(stream, (choice & 32) != 0) == 0) {
            table->print();
            table->registerSymbol("fuzz", 0);
        }
        return 0;
    }
    std::shared_ptr<IonParser> parser;
    if (IonParser::getInstance(parser, stream, config) != 0) return 0;
    Walker walker;
    parser->parseIonSequence(&walker);
    return 0;
}
