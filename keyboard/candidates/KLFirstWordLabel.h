#pragma once
// The line of composing pinyin the 26-key panel lays over its candidate bar: grey in the
// normal look, orange with a one-pixel underline over the expanded grid.

#include <memory>

#include "platform/Label.h"
#include "platform/Layer.h"

namespace pavona {

class KLFirstWordLabel : public platform::Label {
 public:
  using Label::Label;

  /// 2: the expanded-grid look; anything else: the normal look.
  int candidateStatus() const { return candidateStatus_; }
  void setCandidateStatus(int status);
  /// The underline, made on first use; every call fits it to the label's bottom edge.
  std::shared_ptr<platform::Layer> redLayer();

 private:
  int candidateStatus_ = 0;
  std::shared_ptr<platform::Layer> redLayer_;
};

}  // namespace pavona
