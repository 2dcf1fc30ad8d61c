#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "state/ObservableProtocol.h"

namespace velmora {

// A cell holding one value and an ordered list of subscriptions. Every write,
// also of an equal value, calls every subscription synchronously, in the order
// they were made. Subscriptions are never removed.
template <class T>
class Observable final : public ObservableProtocol<T> {
 public:
  using Block = typename ObservableProtocol<T>::Block;

  explicit Observable(T initial) : value_(std::move(initial)) {}
  Observable(const Observable&) = delete;
  Observable& operator=(const Observable&) = delete;

  T value() const override { return value_; }

  void setValue(T newValue) override {
    const T previous = value_;
    value_ = std::move(newValue);
    // The pass runs over the list as it is now: holding it keeps every entry
    // alive, and a subscription made during the pass goes to a new list.
    const std::shared_ptr<const Entries> snapshot = observers_;
    // Each block reads the value afresh, so a nested write of this cell reaches
    // the blocks after it; the previous value stays the one of this pass.
    for (const auto& entry : *snapshot) entry->block(value_, previous);
  }

  void subscribe(std::shared_ptr<void> observer, Block block) override {
    auto entry = std::make_shared<const Entry>(Entry{std::move(observer), std::move(block)});
    // Copy the list only while a notification pass holds it; otherwise grow it
    // in place, so writes never allocate and appends stay amortised constant.
    if (observers_.use_count() > 1) observers_ = std::make_shared<Entries>(*observers_);
    observers_->push_back(std::move(entry));
  }

 private:
  struct Entry {
    std::shared_ptr<void> observer;
    Block block;
  };
  using Entries = std::vector<std::shared_ptr<const Entry>>;

  std::shared_ptr<Entries> observers_ = std::make_shared<Entries>();
  T value_;
};

}  // namespace velmora
