// The compact e-book reader over a small test container of our own: a JSON object with the
// book's metadata ("title", "authors", "publisher", "publicationDate", "storeId",
// "secondaryStoreId", "contentType", "assetId", "sample", "languageId", "contentSize",
// "version"), its numbered records ("strings" and "ints") and its cover as hexadecimal text
// ("cover"), after the first line "PEXA8".
#include "Pexa8SDK.h"

#include <cjson/cJSON.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

namespace Pexa8SDK {
namespace {

struct Book {
    cJSON* json = nullptr;
    ~Book() { cJSON_Delete(json); }
    const char* text(const char* key) const {
        return cJSON_GetStringValue(cJSON_GetObjectItemCaseSensitive(json, key));
    }
    double number(const char* key, double fallback) const {
        const cJSON* item = cJSON_GetObjectItemCaseSensitive(json, key);
        return cJSON_IsNumber(item) ? item->valuedouble : fallback;
    }
};
using BookRef = std::shared_ptr<Book>;

class Resource : public IResource {
  public:
    explicit Resource(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}
    const unsigned char* getData() const override { return bytes_.data(); }
    size_t getSize() const override { return bytes_.size(); }

  private:
    std::vector<unsigned char> bytes_;
};

class Metadata : public IBookMetadata {
  public:
    explicit Metadata(BookRef book) : book_(std::move(book)) {}
    const char* getTitle() const override { return book_->text("title"); }
    std::vector<std::string> getAuthors() const override {
        std::vector<std::string> out;
        const cJSON* item = nullptr;
        cJSON_ArrayForEach(item, cJSON_GetObjectItemCaseSensitive(book_->json, "authors")) {
            if (cJSON_IsString(item)) out.emplace_back(item->valuestring);
        }
        return out;
    }
    const char* getPublisher() const override { return book_->text("publisher"); }
    const char* getPublicationDate() const override { return book_->text("publicationDate"); }
    const char* getStoreId() const override { return book_->text("storeId"); }
    const char* getSecondaryStoreId() const override { return book_->text("secondaryStoreId"); }
    const char* getContentType() const override { return book_->text("contentType"); }
    const char* getAssetId() const override { return book_->text("assetId"); }
    bool isSample() const override { return book_->number("sample", 0) != 0; }
    uint32_t getLanguageId() const override {
        return static_cast<uint32_t>(book_->number("languageId", 0));
    }
    uint32_t getContentSize() const override {
        return static_cast<uint32_t>(book_->number("contentSize", 0));
    }
    int32_t getVersion() const override {
        return static_cast<int32_t>(book_->number("version", -1));
    }

  private:
    BookRef book_;
};

class Provider : public IMetadataProvider {
  public:
    explicit Provider(BookRef book) : book_(std::move(book)) {}
    int getBookMetadata(ManagedPtr<IBookMetadata>& out) override {
        out.reset(new Metadata(book_));
        return 0;
    }
    int getStringMetadata(int record, std::string& out) override {
        const char* v = cJSON_GetStringValue(cJSON_GetObjectItemCaseSensitive(
            cJSON_GetObjectItemCaseSensitive(book_->json, "strings"),
            std::to_string(record).c_str()));
        if (!v) return 1;
        out = v;
        return 0;
    }
    int getIntMetadata(int record, uint32_t& out) override {
        const cJSON* v = cJSON_GetObjectItemCaseSensitive(
            cJSON_GetObjectItemCaseSensitive(book_->json, "ints"), std::to_string(record).c_str());
        if (!cJSON_IsNumber(v)) return 1;
        out = static_cast<uint32_t>(v->valuedouble);
        return 0;
    }
    int getCoverImage(ManagedPtr<IResource>& out) override {
        const char* hex = book_->text("cover");
        if (!hex) return 1;
        std::vector<unsigned char> bytes;
        for (size_t i = 0; hex[i] && hex[i + 1]; i += 2)
            bytes.push_back(
                static_cast<unsigned char>(std::stoi(std::string(hex + i, 2), nullptr, 16)));
        out.reset(new Resource(std::move(bytes)));
        return 0;
    }

  private:
    BookRef book_;
};

class Manager : public IBookManager {
  public:
    explicit Manager(BookRef book) : book_(std::move(book)) {}
    int getMetadataProvider(ManagedPtr<IMetadataProvider>& out) override {
        out.reset(new Provider(book_));
        return 0;
    }

  private:
    BookRef book_;
};

}  // namespace

int BookManagerFactory::getBookManager(ManagedPtr<IBookManager>& out, unsigned char const* path) {
    std::ifstream in(reinterpret_cast<const char*>(path), std::ios::binary);
    if (!in) return 2;
    std::string magic;
    if (!std::getline(in, magic) || magic != "PEXA8") return 3;
    std::stringstream rest;
    rest << in.rdbuf();
    auto book = std::make_shared<Book>();
    book->json = cJSON_Parse(rest.str().c_str());
    if (!cJSON_IsObject(book->json)) return 3;
    out.reset(new Manager(book));
    return 0;
}

}  // namespace Pexa8SDK
