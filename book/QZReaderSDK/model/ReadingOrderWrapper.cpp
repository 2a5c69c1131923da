#include "model/ReadingOrderWrapper.h"

#include <algorithm>

namespace qzsdk {

ReadingOrderWrapper::ReadingOrderWrapper(SymbolID name, qzds::ImmutableString const& title,
                                         std::vector<SymbolID> const& sections)
    : title_(title), sections_(sections), name_(name) {}

int ReadingOrderWrapper::getTitle(qzds::ImmutableString& out) {
    out = title_;
    return 0;
}

unsigned ReadingOrderWrapper::getSectionCount() {
    std::lock_guard lock(mutex_);
    return static_cast<unsigned>(sections_.size());
}

SymbolID ReadingOrderWrapper::getFirstSection() {
    std::lock_guard lock(mutex_);
    return sections_.empty() ? 0 : sections_.front();
}

SymbolID ReadingOrderWrapper::getNextSection(SymbolID section) {
    std::lock_guard lock(mutex_);
    auto it = std::find(sections_.begin(), sections_.end(), section);
    if (it == sections_.end() || ++it == sections_.end()) return 0;
    return *it;
}

SymbolID ReadingOrderWrapper::getPreviousSection(SymbolID section) {
    std::lock_guard lock(mutex_);
    auto it = std::find(sections_.rbegin(), sections_.rend(), section);
    if (it == sections_.rend() || ++it == sections_.rend()) return 0;
    return *it;
}

SymbolID ReadingOrderWrapper::getSection(int index) {
    std::lock_guard lock(mutex_);
    if (index < 0 || static_cast<std::size_t>(index) >= sections_.size()) return 0;
    return sections_[static_cast<std::size_t>(index)];
}

int ReadingOrderWrapper::getSectionIndex(SymbolID section) {
    std::lock_guard lock(mutex_);
    auto it = std::find(sections_.begin(), sections_.end(), section);
    return it == sections_.end() ? -1 : static_cast<int>(it - sections_.begin());
}

int ReadingOrderWrapper::insertSection(SymbolID section, int index) {
    std::lock_guard lock(mutex_);
    if (index < 0 || static_cast<std::size_t>(index) >= sections_.size()) {
        sections_.push_back(section);
    } else {
        sections_.insert(sections_.begin() + index, section);
    }
    return 0;
}

int ReadingOrderWrapper::removeSection(SymbolID section) {
    std::lock_guard lock(mutex_);
    auto it = std::find(sections_.begin(), sections_.end(), section);
    if (it == sections_.end()) return 13;
    sections_.erase(it);
    return 0;
}

}  // namespace qzsdk
