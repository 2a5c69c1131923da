// One stored inflection rule: its text, its id and the count stored with it.
#pragma once

#include <cstdint>
#include <string>

namespace QZDictionary {

class Rule {
  public:
    Rule() = default;
    Rule(std::string rule, int32_t id, int32_t count)
        : rule_(std::move(rule)), count_(count), id_(id) {}

    const std::string& getRule() const { return rule_; }
    void setRule(const std::string& rule) { rule_ = rule; }
    int32_t getId() const { return id_; }
    void setId(int32_t id) { id_ = id; }
    int32_t getCount() const { return count_; }
    void setCount(int32_t count) { count_ = count; }
    void reset() { *this = Rule(); }

  private:
    std::string rule_;
    int32_t count_ = -1;
    int32_t id_ = -1;
};

}  // namespace QZDictionary
