// The page sets of one renderer that keep their laid-out pages: the few laid out or shown last.
// An older set is unloaded to its record and laid out again from it when it is next needed, so
// that a walk through a long book holds a handful of pages instead of every page it passed.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>

namespace qz {

class PageStateSet;

class LoadedPageWindow {
  public:
    // The sets kept loaded: the page shown, the pages beside it and those the preloader laid
    // out ahead.
    static constexpr size_t kDefaultPages = 8;

    explicit LoadedPageWindow(size_t pages = kDefaultPages) : limit_(pages) {}
    LoadedPageWindow(const LoadedPageWindow&) = delete;
    LoadedPageWindow& operator=(const LoadedPageWindow&) = delete;

    // The set was laid out or shown: it becomes the most recent, and the sets beyond the
    // window are unloaded (those being drawn or held in use stay as they are).
    void touch(const std::shared_ptr<PageStateSet>& set);
    size_t size() const;

  private:
    size_t limit_;
    mutable std::mutex lock_;
    // Most recent first.
    std::deque<std::weak_ptr<PageStateSet>> sets_;
};

}  // namespace qz
