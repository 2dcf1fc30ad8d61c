#pragma once

#include <functional>
#include <memory>

namespace velmora {

// A value cell that tells its subscribers about every write.
template <class T>
class ObservableProtocol {
 public:
  using Value = T;
  // Called with the new value first and the previous value second.
  using Block = std::function<void(T newValue, T previous)>;

  virtual ~ObservableProtocol() = default;
  virtual T value() const = 0;
  virtual void setValue(T newValue) = 0;
  // Appends a subscription; `observer` is kept alive as long as the cell lives.
  virtual void subscribe(std::shared_ptr<void> observer, Block block) = 0;
};

}  // namespace velmora
