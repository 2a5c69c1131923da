// Creates new, empty model objects of a book with fresh ids, auxiliary data for owners and
// stored resources. The digital book owns one factory and hands it out.
#pragma once

#include <memory>
#include <string>

#include "model/IDGenerator.h"
#include "model/VZTIdBase.h"
#include "qzds/StringTable.h"
#include "qzio/SimpleStreams.h"
#include "qzsdk/PropertyValue.h"
#include "qzsdk/SymbolIDs.h"

namespace qzsdk {

class EmbeddedFontRecord;
class IAnchor;
class IAuxiliaryData;
class ICategorisedMetadatum;
class IConditionalNavigationGroupUnit;
class IConditionalNavigationGroupUnitEntry;
class IDigitalBook;
class IDocSection;
class IEmbeddedFont;
class INavigationContainer;
class INavigationUnit;
class IPathBundle;
class IResource;
class IRubyContent;
class IStoryLine;
class IStructure;
class IStyle;
class IVZTId;
class IVZTObject;
class LayoutImpl;
class Position;
class ReadingOrderWrapper;

// Every operation answers an SDK result code; created objects are owned by shared
// pointers. A kind whose class this build lacks answers 15.
class IObjectFactory {
  public:
    virtual std::shared_ptr<IStructure> createStructure() = 0;
    // A new string table; the caller owns its reference.
    virtual qzds::IStringTable* createStringTable() = 0;
    virtual int createLayout(std::shared_ptr<LayoutImpl>& out) = 0;
    virtual int createDocSection(std::shared_ptr<IDocSection>& out) = 0;
    virtual int createReadingOrder(qzds::ImmutableString const& name,
                                   std::shared_ptr<ReadingOrderWrapper>& out) = 0;
    virtual int createStoryLine(std::shared_ptr<IStoryLine>& out, bool inlineStructures) = 0;
    virtual int createRubyContent(std::shared_ptr<IRubyContent>& out, bool inlineStructures) = 0;
    virtual int createResource(std::shared_ptr<IResource>& out, char const* name) = 0;
    virtual int createAnchor(std::shared_ptr<IAnchor>& out) = 0;
    virtual int createEmbeddedFont(std::shared_ptr<IEmbeddedFont>& out) = 0;
    virtual int createEmbeddedFont(EmbeddedFontRecord const& record,
                                   std::shared_ptr<IEmbeddedFont>& out) = 0;
    virtual int storeNewResource(std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                                 std::string& name) = 0;
    virtual int storeResource(std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                              char const* name) = 0;
    virtual int createCategorisedMetadatum(std::shared_ptr<ICategorisedMetadatum>& out,
                                           char const* key, PropertyValue const& value) = 0;
    virtual int createAuxiliaryDataFor(std::shared_ptr<IVZTObject> const& owner,
                                       std::shared_ptr<IAuxiliaryData>& out) = 0;
    virtual int createStyle(std::shared_ptr<IStyle>& out) = 0;
    virtual int createAuxiliaryData(std::shared_ptr<IAuxiliaryData>& out) = 0;
    virtual int createNavigationContainer(std::shared_ptr<INavigationContainer>& out,
                                          SymbolID type) = 0;
    virtual int createNavigationUnit(std::shared_ptr<INavigationUnit>& out,
                                     Position const& target) = 0;
    virtual int createConditionalNavigationGroupUnit(
        std::shared_ptr<IConditionalNavigationGroupUnit>& out) = 0;
    virtual int createConditionalNavigationGroupUnitEntry(
        std::shared_ptr<IConditionalNavigationGroupUnitEntry>& out) = 0;
    virtual int createObjectById(std::shared_ptr<IVZTId> const& id,
                                 std::shared_ptr<IVZTObject>& out) = 0;
    virtual int createPathBundle(std::shared_ptr<IPathBundle>& out) = 0;
    virtual ~IObjectFactory() = default;
};

class ObjectFactory : public IObjectFactory {
  public:
    explicit ObjectFactory(IDigitalBook* book);

    std::shared_ptr<IStructure> createStructure() override;
    qzds::IStringTable* createStringTable() override;
    int createLayout(std::shared_ptr<LayoutImpl>& out) override;
    int createDocSection(std::shared_ptr<IDocSection>& out) override;
    int createReadingOrder(qzds::ImmutableString const& name,
                           std::shared_ptr<ReadingOrderWrapper>& out) override;
    int createStoryLine(std::shared_ptr<IStoryLine>& out, bool inlineStructures) override;
    int createRubyContent(std::shared_ptr<IRubyContent>& out, bool inlineStructures) override;
    int createResource(std::shared_ptr<IResource>& out, char const* name) override;
    int createAnchor(std::shared_ptr<IAnchor>& out) override;
    int createEmbeddedFont(std::shared_ptr<IEmbeddedFont>& out) override;
    int createEmbeddedFont(EmbeddedFontRecord const& record,
                           std::shared_ptr<IEmbeddedFont>& out) override;
    int storeNewResource(std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                         std::string& name) override;
    int storeResource(std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                      char const* name) override;
    int createCategorisedMetadatum(std::shared_ptr<ICategorisedMetadatum>& out, char const* key,
                                   PropertyValue const& value) override;
    int createAuxiliaryDataFor(std::shared_ptr<IVZTObject> const& owner,
                               std::shared_ptr<IAuxiliaryData>& out) override;
    int createStyle(std::shared_ptr<IStyle>& out) override;
    int createAuxiliaryData(std::shared_ptr<IAuxiliaryData>& out) override;
    int createNavigationContainer(std::shared_ptr<INavigationContainer>& out,
                                  SymbolID type) override;
    int createNavigationUnit(std::shared_ptr<INavigationUnit>& out, Position const& target) override;
    int createConditionalNavigationGroupUnit(
        std::shared_ptr<IConditionalNavigationGroupUnit>& out) override;
    int createConditionalNavigationGroupUnitEntry(
        std::shared_ptr<IConditionalNavigationGroupUnitEntry>& out) override;
    int createObjectById(std::shared_ptr<IVZTId> const& id,
                         std::shared_ptr<IVZTObject>& out) override;
    int createPathBundle(std::shared_ptr<IPathBundle>& out) override;

    // A new id: the prefix and the book's next number, registered in the book's symbol
    // table; the generator's failure is returned.
    int newId(char const* prefix, std::shared_ptr<IVZTId>& out);
    // Auxiliary data for the owner: a new id "d" when newId is set, else the owner's
    // derived id; 1 when that id is 0.
    int createAuxiliaryData(SymbolID const& owner, std::shared_ptr<IAuxiliaryData>& out,
                            bool newId);
    // Auxiliary data of the id for the owner; 1 for id 0.
    int createAuxiliaryData(SymbolID const& id, SymbolID const& owner,
                            std::shared_ptr<IAuxiliaryData>& out);

  private:
    // Builds the object of the fragment type from the fragment stored under the id text:
    // 0, 13 when the type is none the factory recreates or nothing was built, or the
    // content's, storage's or creator's failure.
    int createObjectOfType(SymbolID type, std::string const& text, std::shared_ptr<IVZTObject>& out);
    // The symbol of a new id with the prefix; 0 when none could be made.
    SymbolID newIdSymbol(char const* prefix);

    IDigitalBook* const book_;
    IDGenerator generator_;
};

}  // namespace qzsdk
