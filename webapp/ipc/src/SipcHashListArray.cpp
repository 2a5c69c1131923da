// TirroSipcHashListArray and its hash views over the library's hash arrays.
#include "webappipc/SipcHashListArray.h"

#include <stdexcept>

#include "TirroSipcHandlerPrivate.h"
#include "webappipc/SipcHandlerFactory.h"
#include "webapputil/QwaLog.h"

namespace quorin::qwa::sipc {

// Wraps a library hash array as an owning object with one lightweight view per hash index. A view
// stores the index and the address of the owner's array pointer, not the array itself, so it
// follows the owner when publishing swaps in a clone. The handler is held beside the array because
// the array is created on that handler's service. Library failures surface as SipcException with
// the status attached, while reading an absent hash or key gives an empty result.
class TirroSipcHashListArrayPrivate {
  public:
    std::shared_ptr<SipcHandler> handler;
    SipcHasharrayHandleStruct* array = nullptr;
    std::map<int, TirroSipcHash> views;
};

namespace {

constexpr SipcStatus kNoSuchHash = 81;
constexpr SipcStatus kNoSuchKey = 82;

void checkKey(const char* key) {
    if (key == nullptr) throw std::invalid_argument("key argument was NULL");
}

// The key must not be null, as it is appended to a std::string; the callers run checkKey first.
// Index 2 and key "id" give " --index: 2 --key: id".
std::string hashParts(int index, const char* key) {
    return " --index: " + std::to_string(index) + " --key: " + key;
}

// A null array fails like a failed clone. That includes an array given up by publishSynchronously
// with destroyAfterPublish, so copying such an object throws.
SipcHasharrayHandleStruct* cloneOrThrow(SipcHasharrayHandleStruct* array) {
    SipcHasharrayHandleStruct* clone = array != nullptr ? SipcHasharrayClone(array) : nullptr;
    if (clone == nullptr) throw SipcException("SipcHasharrayClone returned NULL!");
    return clone;
}

}  // namespace

void TirroSipcHash::putString(const char* key, const char* value) {
    checkKey(key);
    if (value == nullptr) throw std::invalid_argument("value argument was NULL");
    SipcStatus status = SipcHasharrayPutString(*array_, index_, key, value);
    if (status != sipcErrNone)
        throw SipcException("SipcHasharrayPutString method failed." + hashParts(index_, key) +
                            sipcErrorParts(status));
}

const char* TirroSipcHash::getString(const char* key) {
    checkKey(key);
    const char* value = nullptr;
    SipcStatus status = SipcHasharrayGetString(*array_, index_, key, &value);
    // A missing hash or key is an ordinary answer, nullptr, and only other statuses throw.
    if (status == kNoSuchHash || status == kNoSuchKey) return nullptr;
    if (status != sipcErrNone)
        throw SipcException("SipcHasharrayGetString method failed." + hashParts(index_, key) +
                            sipcErrorParts(status));
    return value;
}

void TirroSipcHash::putInt(const char* key, int value) {
    checkKey(key);
    SipcStatus status = SipcHasharrayPutInt(*array_, index_, key, value);
    if (status != sipcErrNone)
        throw SipcException("SipcHasharrayPutInt method failed." + hashParts(index_, key) +
                            " --value: " + std::to_string(value) + sipcErrorParts(status));
}

int TirroSipcHash::getInt(const char* key) {
    checkKey(key);
    int value = 0;
    SipcStatus status = SipcHasharrayGetInt(*array_, index_, key, &value);
    // An absent entry reads as 0, the same as a stored 0; a caller that must tell them apart
    // cannot do so through this method.
    if (status == kNoSuchHash || status == kNoSuchKey) return 0;
    if (status != sipcErrNone)
        throw SipcException("SipcHasharrayGetInt method failed." + hashParts(index_, key) +
                            sipcErrorParts(status));
    return value;
}

TirroSipcHashListArray::TirroSipcHashListArray(const char* sipcId)
    : d_(std::make_unique<TirroSipcHashListArrayPrivate>()) {
    d_->handler = SipcHandlerFactory::getSipcHandler(sipcId);
    d_->array = SipcHasharrayNew(d_->handler->getUnderlyingSipcHandle());
    if (d_->array == nullptr) throw SipcException("SipcHasharrayNew returned NULL!");
}

// Takes ownership of the array, which the destructor later destroys. If the constructor throws,
// the array still belongs to the caller.
TirroSipcHashListArray::TirroSipcHashListArray(std::shared_ptr<SipcHandler> handler,
                                               SipcHasharrayHandleStruct* array)
    : d_(std::make_unique<TirroSipcHashListArrayPrivate>()) {
    if (!handler) throw std::invalid_argument("handler argument was NULL!");
    if (array == nullptr) throw std::invalid_argument("hashArray argument was NULL!");
    d_->handler = std::move(handler);
    d_->array = array;
}

// The copy shares the handler but gets its own array. Views are not copied, because they point at
// the other object's array pointer; operator[] makes new ones on demand.
TirroSipcHashListArray::TirroSipcHashListArray(const TirroSipcHashListArray& other)
    : SipcHashListArray(), d_(std::make_unique<TirroSipcHashListArrayPrivate>()) {
    d_->handler = other.d_->handler;
    d_->array = cloneOrThrow(other.d_->array);
}

TirroSipcHashListArray& TirroSipcHashListArray::operator=(const TirroSipcHashListArray& other) {
    if (this == &other) return *this;
    // Cloning first means that a failed clone throws while this object still has its old array and
    // views.
    SipcHasharrayHandleStruct* clone = cloneOrThrow(other.d_->array);
    if (d_->array != nullptr) SipcHasharrayDestroy(d_->array);
    d_->handler = other.d_->handler;
    // References obtained earlier from operator[] end here and must be fetched again.
    d_->views.clear();
    d_->array = clone;
    return *this;
}

TirroSipcHashListArray::~TirroSipcHashListArray() {
    // Runs before d_ is released, so the handler is still held while the array is destroyed.
    if (d_->array != nullptr) SipcHasharrayDestroy(d_->array);
}

SipcHashList& TirroSipcHashListArray::operator[](int index) {
    // Creates the view on first use and returns the same one afterwards. The index is not checked
    // against the array, so a wrong one shows up only when the view is used. The map keeps its
    // elements in place, so earlier references survive later insertions.
    auto it = d_->views.find(index);
    if (it == d_->views.end())
        it = d_->views.emplace(index, TirroSipcHash(&d_->array, index)).first;
    return it->second;
}

// The library picks the index; pass the returned number to operator[] to fill the new hash.
int TirroSipcHashListArray::addNewHash() {
    int index = 0;
    SipcStatus status = SipcHasharrayAddHash(d_->array, &index);
    if (status != sipcErrNone)
        throw SipcException(std::string("SipcHasharrayAddHash method failed.") +
                            sipcErrorParts(status));
    return index;
}

int TirroSipcHashListArray::length() const {
    int count = SipcHasharrayGetHashCount(d_->array);
    if (count < 0) {
        QWA_LOG_W("TirroSipcHashListArray.length",
                  "Length called on invalid hash array. Returning 0.");
        return 0;
    }
    return count;
}

std::shared_ptr<SipcHandler> TirroSipcHashListArray::getSipcHandler() const {
    return d_->handler;
}

std::shared_ptr<SipcHashListArray> TirroSipcHashListArray::publishSynchronously(
    const char* publisher, const char* propertyName, bool destroyAfterPublish) {
    if (publisher == nullptr) throw std::invalid_argument("publisher argument was NULL");
    if (propertyName == nullptr) throw std::invalid_argument("propertyName argument was NULL");
    SipcHasharrayHandleStruct* rawReply = nullptr;
    SipcStatus status = SipcAccessHasharrayProperty(d_->handler->getUnderlyingSipcHandle(),
                                                    publisher, propertyName, d_->array, &rawReply);
    // The raw reply is wrapped before the status is examined, so it is destroyed even when the
    // failure below throws. The result stays null if the library gave no reply.
    std::shared_ptr<SipcHashListArray> reply;
    if (rawReply != nullptr)
        reply = std::make_shared<TirroSipcHashListArray>(d_->handler, rawReply);
    // On failure this object keeps its array and views, so the caller can still use them or
    // publish again.
    if (status != sipcErrNone)
        throw SipcException(
            std::string("SipcAccessHasharrayProperty method failed. --publisher: ") + publisher +
            " --propertyName: " + propertyName + sipcErrorParts(status));
    // The object is spent after this: the array is gone and references from operator[] are no
    // longer valid. Assigning another array to it makes it usable again.
    if (destroyAfterPublish) {
        SipcHasharrayDestroy(d_->array);
        d_->array = nullptr;
        d_->views.clear();
        return reply;
    }
    // A published array can no longer be changed, so a fresh clone takes its place for further
    // writes.
    SipcHasharrayHandleStruct* clone = SipcHasharrayClone(d_->array);
    // Publishing has already succeeded, so a failed clone only warns and the reply is still
    // returned.
    if (clone == nullptr) {
        QWA_LOG_W("TirroSipcHashListArrayPrivate.publishSynchronously",
                  "SipcHasharrayClone returned NULL after publishing it. The current hash array "
                  "has become read-only!");
        return reply;
    }
    SipcHasharrayDestroy(d_->array);
    // The views are kept here, since they read the array through this pointer and so reach the
    // clone.
    d_->array = clone;
    return reply;
}

}  // namespace quorin::qwa::sipc
