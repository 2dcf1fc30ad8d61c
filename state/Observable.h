#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace velmora {

// A cell holding one value and an ordered list of subscriptions. Every write,
// also of an equal value, calls every subscription synchronously, in the order
// they were made. Subscriptions are never removed.
template <class T>
class Observable final {
 public:
  // Called with the new value first and the previous value second.
  using Subscriber = std::function<void(T newValue, T previous)>;

  explicit Observable(T initial) : value_(std::move(initial)) {}
  Observable(const Observable&) = delete;
  Observable& operator=(const Observable&) = delete;

  T value() const { return value_; }

  void setValue(T newValue) {
    const T previous = value_;
    value_ = std::move(newValue);
    // The pass runs over the list as it is now: holding it keeps every entry
    // alive, and a subscription made during the pass goes to a new list.
    const std::shared_ptr<const Entries> snapshot = observers_;
    // Each subscriber reads the value afresh, so a nested write of this cell
    // reaches the subscribers after it; the previous value stays the one of this pass.
    for (const auto& entry : *snapshot) entry->subscriber(value_, previous);
  }

  // Appends a subscription; `observer` is kept alive as long as the cell lives.
  void subscribe(std::shared_ptr<void> observer, Subscriber subscriber) {
    auto entry = std::make_shared<const Entry>(Entry{std::move(observer), std::move(subscriber)});
    // Copy the list only while a notification pass holds it; otherwise grow it
    // in place, so writes never allocate and appends stay amortised constant.
    if (observers_.use_count() > 1) observers_ = std::make_shared<Entries>(*observers_);
    observers_->push_back(std::move(entry));
  }

 private:
  struct Entry {
    std::shared_ptr<void> observer;
    Subscriber subscriber;
  };
  using Entries = std::vector<std::shared_ptr<const Entry>>;

  std::shared_ptr<Entries> observers_ = std::make_shared<Entries>();
  T value_;
};

}  // namespace velmora
