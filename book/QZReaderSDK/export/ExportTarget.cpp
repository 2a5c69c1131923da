/*
 * Writes named fragments, resource files and a symbol table into a database store on behalf of an
 * export. Symbol ids of the book are turned into text through the main table, and that text names
 * a fragment or is registered in the store's local table, so the two numberings need not agree.
 * The main table has to be attached before ids are translated, because until then they pass
 * through unchanged. Translation makes the local table grow, so it is saved after the fragments
 * that use its names. Files are recorded as they are created, so that a rolled back export can
 * remove them.
 */
#include "export/ExportTarget.h"

#include <boost/filesystem/operations.hpp>
#include <string>

#include "export/ExportFragment.h"
#include "export/ResourceNames.h"
#include "ion_symbol_table.h"
#include "ionsdk/IonWriter.h"
#include "ionsdk/SymbolTable.h"
#include "qzio/FileUtils.h"
#include "qzio/OutputStreams.h"
#include "qzsdk/SymbolTableImpl.h"
#include "writers/IdTranslationContext.h"

namespace qzsdk {

namespace {

constexpr int kFailed = 1;
constexpr int kFileSystemFailed = 28;
constexpr SymbolID kMaxIdField = 8;  // the Ion system symbol "max_id"

std::string textOf(ISymbolTable* table, SymbolID id) {
    if (table == nullptr || id == 0) return {};
    unsigned length = 0;
    char const* text = table->symbolToString(id, &length);
    return text ? std::string(text, length) : std::string();
}

std::shared_ptr<std::vector<std::uint8_t>> textBytes(std::string const& text) {
    return std::make_shared<std::vector<std::uint8_t>>(text.begin(), text.end());
}

}  // namespace

ExportSymbolManager::ExportSymbolManager() : SymbolManager(true) {
    if (symbolTable_) localSymbolTable_ = symbolTable_->clone(allocationChain_.get());
}

void ExportSymbolManager::attachMainTable(ISymbolTable* table) {
    main_ = table;
    auto* impl = dynamic_cast<SymbolTableImpl*>(table);
    // The aliasing constructor with an empty owner makes a pointer that is non-null but counts no
    // reference, so the book's table is not deleted here and has to outlive its use by this
    // manager. A table of another class leaves attached_ null, and getSymbolTable() falls back to
    // the base class.
    attached_ =
        impl ? std::shared_ptr<SymbolTableImpl>(std::shared_ptr<SymbolTableImpl>(), impl) : nullptr;
}

std::shared_ptr<SymbolTableImpl> ExportSymbolManager::getSymbolTable() {
    return attached_ ? attached_ : SymbolManager::getSymbolTable();
}

SymbolID ExportSymbolManager::toStorageSymbol(SymbolID const& id) {
    // Ids up to kLastQZSymbol are common to both tables. Above that the same name can have a
    // different number in each, so the id goes by its text, and one without text becomes 0.
    if (id <= kLastQZSymbol || main_ == nullptr || !localSymbolTable_) return id;
    std::string text = textOf(main_, id);
    if (text.empty()) return 0;
    return localSymbolTable_->registerSymbol(text.c_str(), static_cast<int>(text.size()));
}

SymbolID ExportSymbolManager::fromStorageSymbol(SymbolID const& id) {
    if (id <= kLastQZSymbol || main_ == nullptr || !localSymbolTable_) return id;
    std::string text = textOf(localSymbolTable_.get(), id);
    return text.empty() ? 0 : main_->stringToSymbol(text.c_str(), static_cast<int>(text.size()));
}

int ExportSymbolManager::saveSymbolTable(IDBStorage& store, bool binary) {
    if (!localSymbolTable_ || !localSymbolTable_->getIonSdkSymbolTable()) return kFailed;
    std::int32_t maxId = 0;
    if (ion_symbol_table_get_max_sid(localSymbolTable_->accessIonSymbolTable(), &maxId) != 0) {
        return kFailed;
    }
    // The mark starts at -1, so a first save goes through. Later, with a mark of 900 and a largest
    // id still at 900, nothing is written, while 901 writes both fragments again.
    if (savedMaxSymbolId_ >= maxId) return 0;
    auto bytes = std::make_shared<std::vector<std::uint8_t>>();
    auto stream = std::make_shared<qzio::__SimpleOStream_SharedBuffer>(bytes);
    if (localSymbolTable_->getIonSdkSymbolTable()->unloadToIonStream(stream, binary) != 0) {
        return kFailed;
    }
    auto table = std::make_shared<ExportFragment>("$ion_symbol_table",
                                                  std::make_shared<BytesPayload>(bytes, 0));
    if (int rc = store.putFragment(table); rc != 0) return dbStorageResultToError(rc);
    savedMaxSymbolId_ = maxId;
    // "max_id": the largest stored id as an Ion integer under the system field "max_id".
    auto maxBytes = std::make_shared<std::vector<std::uint8_t>>();
    _ion_writer_options options{};
    options.binary_output = binary ? 1 : 0;
    std::shared_ptr<ionsdk::IonWriter> writer;
    // The tests run left to right and stop at the first failure, so the writer is used only once
    // it exists. Closing comes before maxBytes is handed to a payload, so that the value is
    // complete.
    if (ionsdk::IonWriter::createIonWriter(
            writer, localSymbolTable_->accessIonSymbolTable(), nullptr,
            std::make_shared<qzio::__SimpleOStream_SharedBuffer>(maxBytes), options) != 0 ||
        writer->writeInt64(kMaxIdField, maxId) != 0 || writer->close(false) != 0) {
        return kFailed;
    }
    auto max =
        std::make_shared<ExportFragment>("max_id", std::make_shared<BytesPayload>(maxBytes, 0));
    return dbStorageResultToError(store.putFragment(max));
}

int ExportTarget::create(std::shared_ptr<ExportTarget>& out,
                         std::shared_ptr<IDBStorage> const& db) {
    if (!db) return kFailed;
    std::shared_ptr<ExportTarget> target(new ExportTarget(db));
    if (!target->symbolManager_.getSymbolTable() || !target->symbolManager_.getLocalSymbolTable()) {
        return kFailed;
    }
    out = std::move(target);
    return 0;
}

void ExportTarget::createIonWriterPool(ISymbolTable* table, qzds::IStringTable const* strings,
                                       bool binary, std::shared_ptr<IdTranslationContext> context) {
    _ion_writer_options options{};
    options.binary_output = binary ? 1 : 0;
    options.escape_non_ascii = 0;
    // The pool is given the address of this target's own symbol manager, so the target has to
    // outlive the use of the pool.
    pool_ = std::make_shared<IonWriterPool>(options, table, strings, &symbolManager_,
                                            std::move(context));
}

int ExportTarget::storeFragment(SymbolID id, SymbolID type,
                                std::vector<SymbolID> const& dependencies,
                                std::shared_ptr<std::vector<std::uint8_t>> const& bytes,
                                ISymbolTable* table) {
    if (!bytes) return kFailed;
    // With no table given and none attached, textOf() yields nothing and the call fails instead of
    // storing a fragment without a name.
    if (table == nullptr) table = symbolManager_.mainTable();
    std::string name = textOf(table, id);
    if (name.empty()) return kFailed;
    auto fragment =
        std::make_shared<ExportFragment>(name, std::make_shared<BytesPayload>(bytes, 0));
    if (std::string typeText = textOf(table, type); !typeText.empty()) {
        fragment->addProperty(std::make_shared<TextProperty>("element_type", typeText));
    }
    for (SymbolID dependency : dependencies) {
        std::string child = textOf(table, dependency);
        if (!child.empty()) fragment->addProperty(std::make_shared<TextProperty>("child", child));
    }
    return dbStorageResultToError(db_->putFragment(fragment));
}

int ExportTarget::putResourceStream(std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                                    char const* name) {
    if (!stream || name == nullptr || !isSafeResourceName(name)) return kFailed;
    boost::filesystem::path directory = db_->getDirectory();
    if (directory.empty()) return kFailed;
    directory /= "res";
    boost::system::error_code error;
    if (!boost::filesystem::is_directory(directory, error)) {
        boost::filesystem::create_directories(directory, error);
        if (error) return kFileSystemFailed;
        createdFolder_ = directory;
    }
    boost::filesystem::path file;
    if (qzio::FilenameUtils::joinUnderRoot(file, directory, name) != 0) return kFailed;
    // Asked before the copy, since afterwards the file can be there either way. Only a file that
    // was absent goes on the list, so removeCreatedFiles() does not delete one that the store
    // already had.
    bool const existed = boost::filesystem::exists(file, error);
    stream->seekAbsolute(0);
    bool const copied = qzio::FileSystemUtils::copyInStreamToFile(stream, file);
    // Recorded before the result of the copy is looked at, so that a partly written file is
    // removed as well.
    if (!existed && boost::filesystem::exists(file, error)) createdFiles_.push_back(file);
    if (!copied) return kFileSystemFailed;
    // The fragment holds the path relative to the store, not the media bytes: "a.jpg" gives the
    // nine-byte text "res/a.jpg".
    auto fragment = std::make_shared<ExportFragment>(
        name, std::make_shared<BytesPayload>(textBytes(std::string("res/") + name), kPathPayload));
    fragment->addProperty(std::make_shared<TextProperty>("element_type", "bcRawMedia"));
    return dbStorageResultToError(db_->putFragment(fragment));
}

void ExportTarget::removeCreatedFiles() {
    boost::system::error_code error;
    // The error_code overload reports failures without throwing, so one file that cannot be
    // removed does not stop the others.
    for (boost::filesystem::path const& file : createdFiles_) {
        boost::filesystem::remove(file, error);
    }
    createdFiles_.clear();
    // The folder goes only when it is empty: it may hold files of others by now.
    if (!createdFolder_.empty() && boost::filesystem::is_empty(createdFolder_, error) && !error) {
        boost::filesystem::remove(createdFolder_, error);
    }
    createdFolder_.clear();
}

}  // namespace qzsdk
