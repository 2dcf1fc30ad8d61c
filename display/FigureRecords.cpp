#include "display/FigureRecords.h"

#include "display/FigureDetails.h"
#include "display/ValueFormat.h"

namespace velmora {

using Widget = StatusBarView::Widget;

void FigureRecords::follow(Store& store, std::shared_ptr<const StatusBarView> view, const MachineReadings& readings,
                           Publish publish) {
  auto records = std::make_shared<FigureRecords>(store, std::move(view), readings);
  // The records as last published. A figure's write changes its own record
  // alone (its sampler sets the readings its details tell before the figure),
  // so the others are not made again, details and all, at every sample.
  auto latest = std::make_shared<std::vector<platform::StatusFigure>>();
  // The cells hold the records and the sink alive from here on.
  const auto all = [records = records.get(), latest, publish] {
    *latest = records->figures();
    publish(*latest);
  };
  const auto one = [records = records.get(), latest, publish](Widget widget, std::size_t place) {
    (*latest)[place] = records->figure(widget);
    publish(*latest);
  };
  const auto onSwitch = [all](bool, bool) { all(); };
  store.cpuUsage.subscribe(records, [one](float, float) { one(Widget::CPU, 0); });
  store.memoryUsage.subscribe(records, [one](float, float) { one(Widget::Memory, 1); });
  store.diskUsage.subscribe(records, [one](float, float) { one(Widget::Disk, 2); });
  store.cpuStatus.subscribe(records, onSwitch);
  store.memoryStatus.subscribe(records, onSwitch);
  store.diskStatus.subscribe(records, onSwitch);
  store.colors.subscribe(records, onSwitch);
  all();
}

std::vector<platform::StatusFigure> FigureRecords::figures() const {
  // In the places follow() updates one at a time.
  return {figure(Widget::CPU), figure(Widget::Memory), figure(Widget::Disk)};
}

platform::StatusFigure FigureRecords::figure(Widget widget) const {
  platform::StatusFigure record;
  std::shared_ptr<platform::View> container;
  std::shared_ptr<platform::TextField> title;
  std::shared_ptr<platform::TextField> value;
  switch (widget) {
    case Widget::CPU:
      container = view_->CPUView(), title = view_->CPUTitleLabel(), value = view_->CPUValueLabel();
      record.fraction = store_.cpuUsage.value();
      break;
    case Widget::Memory:
      container = view_->MemoryView(), title = view_->MemoryTitleLabel(), value = view_->MemoryValueLabel();
      record.fraction = store_.memoryUsage.value();
      break;
    case Widget::Disk:
      container = view_->DiskView(), title = view_->DiskTitleLabel(), value = view_->DiskValueLabel();
      record.fraction = store_.diskUsage.value();
      break;
  }
  // What the view draws: a label it hides, or lacks, shows nothing.
  if (title && !title->isHidden()) record.title = title->stringValue();
  if (value && !value->isHidden()) {
    record.text = value->stringValue();
    record.color = value->textColor();
  }
  record.shown = container && !container->isHidden();
  // A whole share is the widest a figure reads; a rare wider one only widens
  // the label for as long as it lasts.
  record.widest = percentText(1.0f);
  switch (widget) {
    case Widget::CPU:
      record.detail = cpuDetail(record.text, readings_);
      record.spoken = spokenFigure("processor", record.text);
      break;
    case Widget::Memory:
      record.detail = memoryDetail(record.text, readings_);
      record.spoken = spokenFigure("memory", record.text);
      break;
    case Widget::Disk:
      record.detail = diskDetail(record.text, readings_);
      record.spoken = spokenFigure("disk", record.text);
      break;
  }
  return record;
}

}  // namespace velmora
