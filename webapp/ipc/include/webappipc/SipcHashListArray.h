// Hash-list arrays: a library hash array owned by an object that knows its handler
// (SipcHashListArray, TirroSipcHashListArray), with views on single hashes (SipcHashList).
#pragma once

#include <sipc.h>

#include <map>
#include <memory>
#include <string>

#include "webappipc/SipcHandler.h"

namespace quorin::qwa::sipc {

class SipcHashList {
  public:
    virtual ~SipcHashList() = default;
    virtual void putString(const char* key, const char* value) = 0;
    // Null when the key holds no value; the text stays the array's.
    virtual const char* getString(const char* key) = 0;
    virtual void putInt(const char* key, int value) = 0;
    // 0 when the key holds no value.
    virtual int getInt(const char* key) = 0;
};

class SipcHashListArray {
  public:
    virtual ~SipcHashListArray() = default;
    virtual SipcHashList& operator[](int index) = 0;
    virtual int addNewHash() = 0;
    // Sends the list to a hash-array property of another service; the reply, or empty.
    virtual std::shared_ptr<SipcHashListArray> publishSynchronously(const char* publisher,
                                                                    const char* propertyName,
                                                                    bool destroyAfterPublish) = 0;
    virtual int length() const = 0;
    virtual std::shared_ptr<SipcHandler> getSipcHandler() const = 0;
};

class TirroSipcHash : public SipcHashList {
  public:
    TirroSipcHash(SipcHasharrayHandleStruct* const* array, int index)
        : array_(array), index_(index) {}
    void putString(const char* key, const char* value) override;
    const char* getString(const char* key) override;
    void putInt(const char* key, int value) override;
    int getInt(const char* key) override;

  private:
    SipcHasharrayHandleStruct* const* array_;
    int index_;
};

class TirroSipcHashListArrayPrivate;

class TirroSipcHashListArray : public SipcHashListArray {
  public:
    explicit TirroSipcHashListArray(const char* sipcId);
    // Takes ownership of the array.
    TirroSipcHashListArray(std::shared_ptr<SipcHandler> handler, SipcHasharrayHandleStruct* array);
    TirroSipcHashListArray(const TirroSipcHashListArray& other);
    TirroSipcHashListArray& operator=(const TirroSipcHashListArray& other);
    ~TirroSipcHashListArray() override;

    SipcHashList& operator[](int index) override;
    int addNewHash() override;
    std::shared_ptr<SipcHashListArray> publishSynchronously(const char* publisher,
                                                            const char* propertyName,
                                                            bool destroyAfterPublish) override;
    int length() const override;
    std::shared_ptr<SipcHandler> getSipcHandler() const override;

  private:
    std::unique_ptr<TirroSipcHashListArrayPrivate> d_;
};

}  // namespace quorin::qwa::sipc
