// Readers of the three fragments that hold structures: structures, story lines and ruby
// content. One handler assembles a structure's properties, text, embedded elements,
// children, style events and word boundaries.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "fragments/AbstractParserHandler.h"
#include "model/EventsData.h"
#include "model/ParagraphElement.h"
#include "model/RubyContent.h"
#include "model/StoryLine.h"
#include "model/Structure.h"
#include "qzsdk/Position.h"

namespace qzsdk {

class VZTObjectInfo;

class StructureHandler : public AbstractParserHandler {
  public:
    // `owner` is the story line the structure belongs to (null outside story lines).
    StructureHandler(IDigitalBook* book, std::shared_ptr<IStructure> structure, IStoryLine* owner);
    int handleStringValue(StreamParser& parser, qzds::IStringTable const* table,
                          SymbolID field) override;
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;
    int handleStruct(StreamParser& parser, SymbolID field) override;
    int handleList(StreamParser& parser, SymbolID field) override;
    int finished(StreamParser& parser) override;

  private:
    int readWordBoundaries(StreamParser& parser);

    std::shared_ptr<IStructure> structure_;
    IStoryLine* owner_;
    std::vector<std::shared_ptr<ParagraphElement>> elements_;
    std::shared_ptr<std::vector<EventsData>> events_;
    // Depth of `set_parameters` structs being read into this same handler.
    int parameterDepth_ = 0;
};

class StoryLineHandler : public StructureHandler {
  public:
    StoryLineHandler(IDigitalBook* book, StoryLine* storyLine)
        : StructureHandler(book, storyLine->getStructure(), storyLine) {}
};

class RubyContentHandler : public StructureHandler {
  public:
    RubyContentHandler(IDigitalBook* book, RubyContent* ruby)
        : StructureHandler(book, ruby->getStructure(), nullptr) {}
};

// The children of a structure: strings are text, symbols name structures of the book,
// structs are structures read in place.
class ContentListHandler : public AbstractParserHandler {
  public:
    ContentListHandler(IDigitalBook* book, std::shared_ptr<IStructure> parent, IStoryLine* owner)
        : AbstractParserHandler(book), parent_(std::move(parent)), owner_(owner) {}
    int handleStringValue(StreamParser& parser, qzds::IStringTable const* table,
                          SymbolID field) override;
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;
    int handleStruct(StreamParser& parser, SymbolID field) override;
    std::vector<std::shared_ptr<ParagraphElement>>& elements() { return elements_; }

    // A content list that names a structure twice, or its own structure.
    static constexpr int kBadChild = 5;

  private:
    int addChild(std::shared_ptr<IStructure> const& child);

    std::shared_ptr<IStructure> parent_;
    IStoryLine* owner_;
    std::vector<std::shared_ptr<ParagraphElement>> elements_;
    std::unordered_set<IStructure const*> added_;
    std::unordered_set<SymbolID> named_;
};

// The struct form of `content`: a text block's name and the index of a text in it.
class ContentStructHandler : public AbstractParserHandler {
  public:
    explicit ContentStructHandler(IDigitalBook* book) : AbstractParserHandler(book) {}
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;
    SymbolID name() const { return name_; }
    unsigned index() const { return index_; }

  private:
    SymbolID name_ = 0;
    unsigned index_ = 0;
};

class StructureCreator : public AbstractCreator {
  public:
    using AbstractCreator::AbstractCreator;
    // Reads a structure fragment: 0 with the new structure, or 4 (`out` unchanged). A
    // structure that comes back to itself through the structures its content lists name,
    // or that sits below more than kMaxNestedReads such structures, fails.
    int createStructure(std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                        std::shared_ptr<IStructure>& out, VZTObjectInfo const& info,
                        IdRenameMap* renameMap);

    // The last position of a structure fragment that holds all its text itself, found
    // without building the structure: a fragment whose `vzt_id` is `info`'s id, whose
    // `content` values are strings and which has no content list, parameters or numeric `id`
    // (every other field holds no text; each of its values is decoded as createStructure
    // decodes it, and what createStructure refuses is declined: a damaged string, symbol,
    // number, timestamp, blob or clob, an integer beyond 64 bits, an empty string marked
    // `vzt_id`, a keep-together struct with other fields than its counts, containers nested
    // deeper than the parser follows; a fragment with an s-expression there is left to
    // createStructure).
    // 0 with the position its structure's getContentElements would end at;
    // kNeedsWholeStructure for any other fragment, one without text, or one that cannot be
    // read so (createStructure then decides).
    int readLastTextPosition(std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                             VZTObjectInfo const& info, Position& out);
    // The same over a fragment's bytes: a fragment in the plainest text form is scanned
    // without a reader (`scanPlainTextEnd`), any other read as above.
    int readLastTextPosition(std::uint8_t const* data, unsigned size, VZTObjectInfo const& info,
                             Position& out);
    // The same with the text of the info's id given (`knownIdText`, which must be the text
    // the book's symbol table holds for it), sparing the table; null asks the table.
    int readLastTextPosition(std::uint8_t const* data, unsigned size, VZTObjectInfo const& info,
                             std::string_view const* knownIdText, Position& out);

    static constexpr int kMaxNestedReads = 64;
    static constexpr int kNeedsWholeStructure = 1;
};

class StoryLineCreator : public AbstractCreator {
  public:
    using AbstractCreator::AbstractCreator;
    int createStoryLine(std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                        std::shared_ptr<IStoryLine>& out, VZTObjectInfo const& info,
                        IdRenameMap* renameMap);
};

class RubyContentCreator : public AbstractCreator {
  public:
    using AbstractCreator::AbstractCreator;
    int createRubyContent(std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                          std::shared_ptr<IRubyContent>& out, VZTObjectInfo const& info,
                          IdRenameMap* renameMap);
};

}  // namespace qzsdk
