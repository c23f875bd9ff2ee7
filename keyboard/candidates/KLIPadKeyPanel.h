#pragma once
// The key panel as the tablet selection strip sees it: the strip shows that panel's
// candidates and hands taps back to it. The candidate layer may not know the panel classes
// (they live above it, in the keyboard host), so the panels answer this instead. Every
// operation defaults to doing nothing. Main thread only.

#include <string>

#include "platform/Tracked.h"

namespace pavona {

class KLIPadKeyPanel : public virtual platform::Trackable {
 public:
  virtual ~KLIPadKeyPanel() = default;

  /// A tap on the strip or grid (index as the strip reports it), or on the first-candidate
  /// card (index 0): choose that candidate as if it had been tapped on the panel itself.
  virtual void selectCandidateAtIndex(int /*index*/) {}
  /// A tap on the left column of a nine-key panel: choose that pinyin (or list entry).
  virtual void selectLeftCandidateAtIndex(int /*index*/) {}
  /// A tap on the left column of any other panel: commit the tapped text at once.
  virtual void inputString(const std::string& /*text*/) {}
  /// True for the nine-key panel, whose left column is its own pinyin choice; the strip
  /// relays that column's taps by index instead of committing their text.
  virtual bool isNineKeyPanel() const { return false; }

 protected:
  KLIPadKeyPanel() = default;
  KLIPadKeyPanel(const KLIPadKeyPanel&) = default;
  KLIPadKeyPanel& operator=(const KLIPadKeyPanel&) = default;
};

}  // namespace pavona
