// A parser handler that writes down every callback as one line of text.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "ionsdk/BlobStream.h"
#include "ionsdk/IonParser.h"
#include "ionsdk/ParserHandler.h"

namespace iontest {

// Turns parser callbacks into lines made of a kind, the field id and the value, so that a test can
// compare a whole parse with a list of strings. Containers are read by a second Recorder passed to
// parseNestedContent, whose lines are then added with an indent. The public settings decide
// whether containers are entered, whether lobs are taken over and which results go back to the
// parser, so they must be set before parsing starts.
class Recorder : public ionsdk::ParserHandler {
  public:
    using SymbolID = ionsdk::SymbolID;
    using IonParser = ionsdk::IonParser;

    int handle(IonParser*, SymbolID f, long long v) override {
        return log("int " + std::to_string(f) + " " + std::to_string(v));
    }
    int handle(IonParser*, SymbolID f, std::string const& v) override {
        return log("string " + std::to_string(f) + " " + v);
    }
    int handleSymbol(IonParser*, SymbolID f, SymbolID v) override {
        return log("symbol " + std::to_string(f) + " " + std::to_string(v));
    }
    int handle(IonParser*, SymbolID f, bool v) override {
        return log("bool " + std::to_string(f) + (v ? " true" : " false"));
    }
    int handle(IonParser*, SymbolID f, double v) override {
        char text[64];
        // %g drops trailing zeros, so 12.50 is recorded as 12.5.
        std::snprintf(text, sizeof text, "%g", v);
        return log("double " + std::to_string(f) + " " + text);
    }
    int handleLob(IonParser*, SymbolID f, unsigned char const* data, unsigned int n) override {
        return log("lob " + std::to_string(f) + " " + std::string(data, data + n));
    }
    int handleLobRef(IonParser*, SymbolID f,
                     std::unique_ptr<unsigned char, ionsdk::BlobRefDeleter>& data,
                     unsigned int n) override {
        if (takeLobs) {
            // The bytes are copied first because the reset below releases them. Emptying the
            // pointer is also what takes the lob from the caller; without takeLobs it stays
            // untouched and no line is written.
            taken.assign(data.get(), data.get() + n);
            data.reset();
            return log("lobref " + std::to_string(f));
        }
        return 0;
    }
    int handleLobStream(IonParser*, SymbolID f, std::shared_ptr<ionsdk::BlobStream> s) override {
        // The length is only a claim, so at most 4096 bytes are set aside and the string is then
        // cut to what was really read.
        std::string bytes(s->dataLength() > 4096 ? 4096 : s->dataLength(), '\0');
        unsigned int n = s->readBytes(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size());
        bytes.resize(n);
        // Holding the stream lets a test use it after the callback has returned.
        lastStream = s;
        return log("lobstream " + std::to_string(f) + " " + bytes);
    }
    int handleTimeStamp(IonParser*, SymbolID f, _ion_timestamp const* t) override {
        return log("timestamp " + std::to_string(f) + " " + std::to_string(t->year) + "-" +
                   std::to_string(t->month) + "-" + std::to_string(t->day) + " " +
                   std::to_string(t->hours) + ":" + std::to_string(t->minutes) + ":" +
                   std::to_string(t->seconds));
    }
    int handleStruct(IonParser* p, SymbolID f) override { return container(p, "struct", f); }
    int handleList(IonParser* p, SymbolID f) override { return container(p, "list", f); }
    int handleSExp(IonParser* p, SymbolID f) override { return container(p, "sexp", f); }
    // The comma drops the 0 from log and returns finishedResult, so a test can make the end of a
    // sequence fail.
    int finished(IonParser*) override { return log("finished"), finishedResult; }

    std::vector<std::string> events;
    bool descend = true;
    bool takeLobs = false;
    // A value other than 0 is returned once the container's own line is written, and its content
    // is not visited.
    int containerResult = 0;
    int finishedResult = 0;
    std::vector<unsigned char> taken;
    std::shared_ptr<ionsdk::BlobStream> lastStream;

  private:
    int log(std::string line) {
        events.push_back(std::move(line));
        return 0;
    }
    int container(IonParser* p, char const* kind, SymbolID f) {
        log(std::string(kind) + " " + std::to_string(f));
        if (containerResult != 0) return containerResult;
        if (!descend) return 0;
        // The child gets only descend and takeLobs. Its result settings stay 0, and the lobs or
        // streams it collects are lost with it, since only its lines are copied back.
        Recorder child;
        child.descend = descend;
        child.takeLobs = takeLobs;
        int result = p->parseNestedContent(&child);
        // Each level adds two spaces, so a value two containers deep starts with four. The lines
        // are kept even when the nested parse fails.
        for (auto& e : child.events) events.push_back("  " + e);
        return result;
    }
};

}  // namespace iontest
