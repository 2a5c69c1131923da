// A writer that fails on demand, for tests that show every writer failure is reported.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "qzio/OutputStreams.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ISymbolTable.h"
#include "writers/IonWriter.h"

namespace modeltest {

// A text writer over a book's tables, into a buffer of its own, whose `failAt`-th step fails
// with `failure` (0: none fails) — or every step from there on with `fromThereOn`. A step is one
// operation a model object asks of the writer; what a step does through other operations
// does not count again, so the count is the same whatever the writer does inside.
class FailingWriter : public qzsdk::IonWriter {
  public:
    static constexpr int kFailure = 20;

    FailingWriter(qzsdk::IDigitalBook& book, int failAt, bool fromThereOn = false,
                  int failure = kFailure)
        : IonWriter(book.getSymbolTable(), book.getStringTable(), textOptions(), nullptr),
          failAt_(failAt),
          fromThereOn_(fromThereOn),
          failure_(failure) {
        open(std::make_shared<qzio::__SimpleOStream_SharedBuffer>(
            std::make_shared<std::vector<unsigned char>>()));
    }

    int calls() const { return calls_; }

    using IonWriter::addAnnotation;
    using IonWriter::writeFieldName;
    int addAnnotation(ionsdk::SymbolID annotation) override {
        return step([&] { return IonWriter::addAnnotation(annotation); });
    }
    int startContainer(ionsdk::SymbolID field, ION_TYPE type) override {
        return step([&] { return IonWriter::startContainer(field, type); });
    }
    int finishContainer() override {
        return step([&] { return IonWriter::finishContainer(); });
    }
    // A field name of 0 writes nothing and is not a step.
    int writeFieldName(ionsdk::SymbolID field) override {
        if (field == 0) return IonWriter::writeFieldName(field);
        return step([&] { return IonWriter::writeFieldName(field); });
    }
    int writeFloat(ionsdk::SymbolID field, float value) override {
        return step([&] { return IonWriter::writeFloat(field, value); });
    }
    int writeInt64(ionsdk::SymbolID field, long long value) override {
        return step([&] { return IonWriter::writeInt64(field, value); });
    }
    int writeString(ionsdk::SymbolID field, char const* text, int length) override {
        return step([&] { return IonWriter::writeString(field, text, length); });
    }
    int writeBlob(ionsdk::SymbolID field, unsigned char const* data, int length) override {
        return step([&] { return IonWriter::writeBlob(field, data, length); });
    }
    int writeSymbolValue(qzsdk::SymbolID const& field, qzsdk::SymbolID const& value) override {
        return step([&] { return IonWriter::writeSymbolValue(field, value); });
    }
    int writeSymbolField(qzsdk::SymbolID const& field, qzsdk::SymbolID const& value) override {
        return step([&] { return IonWriter::writeSymbolField(field, value); });
    }
    int writeSharedSymbol(qzsdk::SymbolID const& field, qzsdk::SymbolID const& value) override {
        return step([&] { return IonWriter::writeSharedSymbol(field, value); });
    }

  private:
    static _ion_writer_options textOptions() {
        _ion_writer_options options{};
        options.binary_output = 0;
        return options;
    }

    template <class Call>
    int step(Call call) {
        if (depth_ > 0) return call();
        ++calls_;
        if (failAt_ > 0 && (calls_ == failAt_ || (fromThereOn_ && calls_ > failAt_))) {
            return failure_;
        }
        ++depth_;
        int rc = call();
        --depth_;
        return rc;
    }

    int failAt_;
    bool fromThereOn_;
    int failure_;
    int calls_ = 0;
    int depth_ = 0;
};

using WriteStep = std::function<int(std::shared_ptr<qzsdk::IonWriter>&)>;

// What `write` answers when each of its writer steps fails in turn (with `failure`), the
// first step first. Empty when `write` does not succeed on a writer that never fails.
inline std::vector<int> resultsOfEachFailure(qzsdk::IDigitalBook& book, WriteStep const& write,
                                             bool fromThereOn = false,
                                             int failure = FailingWriter::kFailure) {
    auto counting = std::make_shared<FailingWriter>(book, 0);
    std::shared_ptr<qzsdk::IonWriter> writer = counting;
    if (write(writer) != 0) return {};
    std::vector<int> results;
    for (int failAt = 1; failAt <= counting->calls(); ++failAt) {
        std::shared_ptr<qzsdk::IonWriter> failing =
            std::make_shared<FailingWriter>(book, failAt, fromThereOn, failure);
        results.push_back(write(failing));
    }
    return results;
}

}  // namespace modeltest
