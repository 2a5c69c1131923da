// Reader of a path-bundle fragment: a named set of free properties.
#include "fragments/PathBundleCreator.h"

#include "qzsdk/PropertyList.h"

namespace qzsdk {

namespace {
// Parses one Ion struct from a stream into a new property list through the handler, then builds a
// path bundle over that same list, named by the `name` property, which also stays in the list.
constexpr PropertyName kName = 4;  // the Ion system symbol "name"
}  // namespace

int PathBundleParserHandler::setProperty(StreamParser&, SymbolID field,
                                         PropertyValue const& value) {
    properties_->setProperty(static_cast<ElementTypeExt>(field), value);
    return 0;
}

int PathBundleCreator::createPathBundle(std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                                        std::shared_ptr<IPathBundle>& out, IdRenameMap* renameMap) {
    StreamParser parser(book_, stream, false, renameMap);
    auto properties = createNewPropertyList(book_);
    PathBundleParserHandler handler(book_, properties);
    ION_TYPE type = tid_none;
    // The type is asked for only once `next` has moved to a value. A list or scalar at the top
    // counts as a failed read, like a parse error.
    if (parser.next() != 0 || ion_reader_get_type(parser.getReader(), &type) != 0 ||
        type != tid_STRUCT || parser.parseContainer(&handler) != 0) {
        parser.close();
        return AbstractParserHandler::kReadFailed;
    }
    SymbolID name = properties->getProperty(static_cast<ElementTypeExt>(kName)).getPayload();
    out = std::make_shared<PathBundle>(book_, properties, name);
    return 0;
}

}  // namespace qzsdk
