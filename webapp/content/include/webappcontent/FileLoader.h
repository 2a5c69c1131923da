// The loader of an application folder and the metadata of its files.
#pragma once

#include <atomic>

#include "webappcontent/ContentLoader.h"
#include "webapputil/GLibUtil.h"
#include "webapputil/QwaLog.h"

namespace quorin::qwa {

// The application folder's file at path; empty when the path leaves the folder (also through
// a symbolic link) or names nothing.
std::shared_ptr<GFile> getFile(GFile& root, const char* path);

class FileLoader : public virtual ContentLoader {
  public:
    explicit FileLoader(const char* path);
    GInputStream* get(const char* path) override;
    std::shared_ptr<ContentInfo> getInfo(const char* path) const override;
    bool exists(const char* path) const override;

  private:
    std::shared_ptr<GFile> root;
};

class GFileContentInfo : public ContentInfo, tamarelo::util::NotCopyable {
  public:
    explicit GFileContentInfo(GFile& file);
    int32_t getLastModifiedTime() const override { return lastModified; }

  private:
    int32_t lastModified = 0;
};

namespace util {

// Holds the GError of one GIO call; resetting it turns a held error into E.
template <typename E>
class AutoThrowGError {
  public:
    AutoThrowGError() = default;
    ~AutoThrowGError() { resetInternal(nullptr, true); }
    AutoThrowGError(const AutoThrowGError&) = delete;
    AutoThrowGError& operator=(const AutoThrowGError&) = delete;

    GError** out() { return &slot_; }
    // Takes what the last call stored in out() and throws it.
    void check() {
        GError* got = slot_;
        slot_ = nullptr;
        resetInternal(got, false);
        resetInternal(nullptr, false);
    }
    bool resetInternal(GError* next, bool ignore);

  private:
    GError* slot_ = nullptr;
    std::atomic<GError*> held_{nullptr};
};

template <typename E>
bool AutoThrowGError<E>::resetInternal(GError* next, bool ignore) {
    GError* old = held_.load();
    if (old == next) return old != nullptr;
    while (!held_.compare_exchange_weak(old, next)) {
    }
    if (old == nullptr) return false;
    std::unique_ptr<GError, GErrorDeleter> error(old);
    if (ignore) {
        QWA_LOG_W("autothrowgerror_errorignored", "A gtk error was ignored. error=%s",
                  GErrorToString(*old).c_str());
        return true;
    }
    throwIfGIOInterrupted(old);
    throwIfGtkError<E>(old);
    return true;
}

}  // namespace util
}  // namespace quorin::qwa
