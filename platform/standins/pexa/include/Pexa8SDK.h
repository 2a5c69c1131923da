// The compact e-book reader's interface as the compact e-book extractor uses it: a book manager
// per book file, its metadata provider, the book metadata and the cover resource, each held
// through a reference-counted managed pointer.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Pexa8SDK {

class IRefCounted {
  public:
    virtual ~IRefCounted() = default;
    void addRef() { refs_.fetch_add(1); }
    void release() {
        if (refs_.fetch_sub(1) == 1) delete this;
    }

  private:
    std::atomic<int> refs_{1};
};

// Holds one reference; releasing the last one destroys the object.
template <typename T>
class ManagedPtr {
  public:
    ManagedPtr() = default;
    ~ManagedPtr() { reset(nullptr); }
    ManagedPtr(const ManagedPtr&) = delete;
    ManagedPtr& operator=(const ManagedPtr&) = delete;
    void reset(T* object) {
        if (object_) object_->release();
        object_ = object;
    }
    T* get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

  private:
    T* object_ = nullptr;
};

class IResource : public IRefCounted {
  public:
    virtual const unsigned char* getData() const = 0;
    virtual size_t getSize() const = 0;
};

class IBookMetadata : public IRefCounted {
  public:
    // Texts may be null.
    virtual const char* getTitle() const = 0;
    virtual std::vector<std::string> getAuthors() const = 0;
    virtual const char* getPublisher() const = 0;
    virtual const char* getPublicationDate() const = 0;
    virtual const char* getStoreId() const = 0;
    virtual const char* getSecondaryStoreId() const = 0;
    virtual const char* getContentType() const = 0;
    virtual const char* getAssetId() const = 0;
    virtual bool isSample() const = 0;
    virtual uint32_t getLanguageId() const = 0;  // a Windows language identifier, 0 for none
    virtual uint32_t getContentSize() const = 0;
    virtual int32_t getVersion() const = 0;  // -1 when unknown
};

class IMetadataProvider : public IRefCounted {
  public:
    virtual int getBookMetadata(ManagedPtr<IBookMetadata>& out) = 0;
    virtual int getStringMetadata(int record, std::string& out) = 0;
    virtual int getIntMetadata(int record, uint32_t& out) = 0;
    virtual int getCoverImage(ManagedPtr<IResource>& out) = 0;
};

class IBookManager : public IRefCounted {
  public:
    virtual int getMetadataProvider(ManagedPtr<IMetadataProvider>& out) = 0;
};

class BookManagerFactory {
  public:
    // 0 and a book manager for the book file, or a non-zero code.
    static int getBookManager(ManagedPtr<IBookManager>& out, unsigned char const* path);
};

}  // namespace Pexa8SDK
