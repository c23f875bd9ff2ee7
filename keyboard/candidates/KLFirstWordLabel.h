#pragma once
// The line of composing pinyin the 26-key panel lays over its candidate bar: grey in the
// normal look, orange with a one-pixel underline over the expanded grid.

#include <memory>

#include "keyboard/candidates/KLCandidateStatus.h"
#include "platform/Label.h"
#include "platform/Layer.h"

namespace pavona {

class KLFirstWordLabel : public platform::Label {
 public:
  using Label::Label;

  /// Expanded: the grid look; anything else: the normal look.
  KLCandidateStatus candidateStatus() const { return candidateStatus_; }
  void setCandidateStatus(KLCandidateStatus status);
  /// The underline, made on first use; every call fits it to the label's bottom edge.
  std::shared_ptr<platform::Layer> redLayer();

 private:
  KLCandidateStatus candidateStatus_ = KLCandidateStatus::kUnset;
  std::shared_ptr<platform::Layer> redLayer_;
};

}  // namespace pavona
