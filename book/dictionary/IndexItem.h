// One head word of a dictionary's index: the title shown and the pid of its entry.
#pragma once

#include <string>

namespace QZDictionary {

class IIndexItem {
  public:
    virtual std::string getTitle() = 0;
    virtual int getPosition() = 0;
    virtual ~IIndexItem() = default;
};

class IndexItem : public IIndexItem {
  public:
    IndexItem(std::string title, int pid) : title_(std::move(title)), pid_(pid) {}
    std::string getTitle() override { return title_; }
    int getPosition() override { return pid_; }

  private:
    const std::string title_;
    const int pid_;
};

}  // namespace QZDictionary
