#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "display/StatusBarView.h"
#include "platform/view/StatusFigure.h"
#include "samplers/MachineReadings.h"
#include "state/Store.h"

namespace velmora {

// The status bar view's three figures as records beside the view, for front
// ends that draw them in a form of their own: which figure, its share as a
// number, its text, title and colour as the view draws them, whether it is
// shown, and a line on what it is made of from the samplers' readings.
class FigureRecords {
 public:
  using Publish = std::function<void(std::vector<platform::StatusFigure>)>;

  // Hands `publish` the records now and after every write of a figure, a
  // switch or the colouring. The subscriptions come after the view's, so the
  // records always tell what the view shows.
  static void follow(Store& store, std::shared_ptr<const StatusBarView> view, const MachineReadings& readings,
                     Publish publish);

  FigureRecords(Store& store, std::shared_ptr<const StatusBarView> view, const MachineReadings& readings)
      : store_(store), view_(std::move(view)), readings_(readings) {}

  // CPU, memory and disk, in the order the view draws them.
  std::vector<platform::StatusFigure> figures() const;

 private:
  platform::StatusFigure figure(StatusBarView::Widget widget) const;

  Store& store_;
  std::shared_ptr<const StatusBarView> view_;
  const MachineReadings& readings_;
};

}  // namespace velmora
