#pragma once

#include <functional>

#include "platform/TextDocumentProxy.h"
#include "platform/ViewController.h"

namespace pavona::platform {

/// Base of a custom keyboard: its view is the input view the host shows; it reaches the
/// host's text through textDocumentProxy() and asks the system for the next keyboard or to
/// put the keyboard away. The host (on a phone the system, here KeyboardHostHarness) wires
/// the proxy and the two requests.
class InputViewController : public ViewController {
 public:
  /// The host field; null until the host has attached one.
  TextDocumentProxy* textDocumentProxy() const { return proxy_; }
  View& inputView() { return view(); }

  void advanceToNextInputMode();
  void dismissKeyboard();

  /// Told around changes of the host's text or selection.
  virtual void textWillChange(TextDocumentProxy* /*input*/) {}
  virtual void textDidChange(TextDocumentProxy* /*input*/) {}

  void loadView() override;

  /// Host side.
  struct HostHooks {
    std::function<void()> advanceToNextInputMode;
    std::function<void()> dismissKeyboard;
  };
  void attachHost(TextDocumentProxy* proxy, HostHooks hooks) {
    proxy_ = proxy;
    hooks_ = std::move(hooks);
  }

 private:
  TextDocumentProxy* proxy_ = nullptr;
  HostHooks hooks_;
};

}  // namespace pavona::platform
