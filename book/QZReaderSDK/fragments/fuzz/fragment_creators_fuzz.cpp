// Feeds arbitrary bytes as one fragment to every fragment creator through the stream
// parser: structures, story lines, ruby content, anchors, auxiliary data, text blocks,
// word-boundary lists, SDL versions, version information and serialized positions; a
// structure's text end read without building it (by the reader's walk, or by the quick scan of
// plain text) must agree with the built structure, and the structure reader must take every
// fragment whose end they answer. The same bytes are also stored as the structure `s1`, so that
// content lists naming it read it again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "FragmentIon.h"
#include "StructureText.h"
#include "TestBook.h"
#include "fragments/AnchorCreator.h"
#include "fragments/AuxiliaryDataCreator.h"
#include "fragments/PositionReaderUtils.h"
#include "fragments/SDLVersionCreator.h"
#include "fragments/StructureCreator.h"
#include "fragments/StyleEventHandlers.h"
#include "fragments/TextBlockCreator.h"
#include "fragments/VersionInfoReader.h"
#include "model/IBookPositionInfo.h"
#include "model/VZTObjectInfo.h"

namespace {

using qzsdk::qzSymbol;

class AnyPid : public qzsdk::IBookPositionInfo {
  public:
    int getPositionForPID(unsigned pid, qzsdk::Position& out) override {
        if (pid % 2 != 0) return 13;
        out = qzsdk::Position(pid, qzsdk::ElementOffset::scalar(pid / 2));
        return 0;
    }
};

void readAll(fragtest::TestBook& book, fragtest::Bytes const& bytes) {
    auto stream = [&] { return fragtest::streamOver(bytes); };
    qzsdk::SymbolID s1 = book.symbol("s1");
    {
        std::shared_ptr<qzsdk::IStructure> out;
        qzsdk::StructureCreator(&book).createStructure(
            stream(), out, qzsdk::VZTObjectInfo(s1, qzSymbol("structure")), nullptr);
        // Where the text ends, read without building the structure, is where the built
        // structure's text ends.
        qzsdk::Position end;
        int const walked = qzsdk::StructureCreator(&book).readLastTextPosition(
            stream(), qzsdk::VZTObjectInfo(s1, qzSymbol("structure")), end);
        // Read from the bytes themselves (a plain text fragment scanned without a reader),
        // the answer is the walk's.
        qzsdk::Position quick;
        int const scanned = qzsdk::StructureCreator(&book).readLastTextPosition(
            bytes.data(), static_cast<unsigned>(bytes.size()),
            qzsdk::VZTObjectInfo(s1, qzSymbol("structure")), quick);
        if (scanned != walked ||
            (walked == 0 && (quick.getElementID() != end.getElementID() ||
                             quick.getElementOffset().value() != end.getElementOffset().value()))) {
            std::abort();
        }
        // A fragment whose end the walk answers is one the structure reader takes.
        if (walked == 0 && !out) std::abort();
        if (walked == 0 && out) {
            long long const characters = fragtest::textCharacters(*out);
            if (characters < 0 || !out->getChildList().empty() || out->getElementID() != s1 ||
                end.getElementID() != s1 || end.getElementOffset().value() + 1 != characters) {
                std::abort();
            }
        }
        if (out) {
            std::vector<std::shared_ptr<qzsdk::IStructure>> all;
            out->collectDescendants(all);
            // Paragraphs spread the read style events and word boundaries over the text.
            out->getParagraphs();
            if (auto location = out->getWordBoundaryLocation()) {
                std::vector<qzsdk::PropertyValue> values;
                qzsdk::WordBoundaryCreator(&book).create(stream(), location, values);
            }
        }
    }
    {
        std::shared_ptr<qzsdk::IStoryLine> out;
        qzsdk::StoryLineCreator(&book).createStoryLine(
            stream(), out, qzsdk::VZTObjectInfo(s1, qzSymbol("storyline")), nullptr);
    }
    {
        std::shared_ptr<qzsdk::IRubyContent> out;
        qzsdk::RubyContentCreator(&book).createRubyContent(
            stream(), out, qzsdk::VZTObjectInfo(s1, qzSymbol("ruby_content")), nullptr);
        if (out) {
            out->getRubyElement(1);
            out->getNextFreeRubyID();
        }
    }
    {
        qzsdk::SDLVersionList versions;
        qzsdk::SDLVersionCreator(&book).readSDLVersions(stream(), versions);
    }
    {
        std::shared_ptr<qzsdk::IAnchor> out;
        qzsdk::AnchorCreator(&book).createAnchor(stream(), out, nullptr);
    }
    {
        std::shared_ptr<qzsdk::IAuxiliaryData> out;
        qzsdk::AuxiliaryDataCreator(&book).createAuxiliaryData(s1, stream(), out);
    }
    {
        std::shared_ptr<qzsdk::__TextBlock> out;
        qzsdk::TextBlockCreator(&book).createTextBlock(stream(), out);
    }
    {
        qzsdk::StreamParser parser(&book, stream(), false, nullptr);
        if (parser.next() == 0) {
            std::vector<qzsdk::PropertyValue> values;
            qzsdk::WordBoundaryCreator(&book).readWordBoundaries(parser, values);
        }
    }
    {
        qzsdk::StreamParser parser(&book, stream(), false, nullptr);
        if (parser.next() == 0) qzsdk::readVersionInfo(&book, qzSymbol("anchor"), parser);
    }
    {
        qzsdk::Position position;
        qzsdk::PositionReaderUtils::deserializePosition(stream(), position);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    fragtest::Bytes bytes(data, data + size);
    fragtest::TestBook book;
    book.setPositionInfo(std::make_shared<AnyPid>());
    book.storage().addFragment(qzSymbol("structure"), book.symbol("s1"), bytes);
    readAll(book, bytes);
    return 0;
}
