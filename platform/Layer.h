#pragma once

#include <memory>
#include <vector>

#include "platform/Color.h"
#include "platform/Geometry.h"
#include "platform/Image.h"
#include "platform/MainThread.h"

namespace pavona::platform {

/// The visual properties of a view's backing (border, corners, shadow) and free-standing
/// layers added to it (hairlines, borders of cells). A plain bag of values: the renderer
/// reads them, nothing else interprets them. A view's own layer takes the view's bounds as
/// its frame; sublayers have their own frame in the view's coordinates.
class Layer : public std::enable_shared_from_this<Layer> {
 public:
  Rect frame;
  Color backgroundColor = Color::clear();
  double borderWidth = 0;
  Color borderColor = Color::black();
  double cornerRadius = 0;
  bool masksToBounds = false;
  bool hidden = false;
  double opacity = 1;
  Color shadowColor = Color::black();
  double shadowOpacity = 0;
  Size shadowOffset{0, -3};
  double shadowRadius = 3;
  ImagePtr contents;
  std::string name;

  const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
  Layer* superlayer() const { return superlayer_; }
  void addSublayer(std::shared_ptr<Layer> layer) {
    expectMainThread("Layer::addSublayer");
    if (!layer || layer.get() == this) return;
    layer->removeFromSuperlayer();
    layer->superlayer_ = this;
    sublayers_.push_back(std::move(layer));
  }
  void removeFromSuperlayer() {
    expectMainThread("Layer::removeFromSuperlayer");
    if (!superlayer_) return;
    auto& v = superlayer_->sublayers_;
    Layer* self = this;
    superlayer_ = nullptr;
    std::erase_if(v, [self](const auto& l) { return l.get() == self; });
  }
  ~Layer() {
    for (auto& l : sublayers_) l->superlayer_ = nullptr;
  }

 private:
  std::vector<std::shared_ptr<Layer>> sublayers_;
  Layer* superlayer_ = nullptr;
};

}  // namespace pavona::platform
