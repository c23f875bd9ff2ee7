#pragma once

namespace pavona::platform {

/// SIGTERM and SIGINT as requests for a program's orderly end, as a phone tells an app that it
/// will terminate. install() blocks both signals in the calling thread, and so in every thread
/// started after it, and takes them on a thread of its own (sigwait): nothing runs in a signal
/// handler. The first one sets requested() and makes wakeDescriptor() readable; the program's
/// waits watch either and end the command, which then ends in order (queues closed, what was
/// learned written, helpers gone). A second one ends the program at once, as the signal
/// would. Helper processes are started with the signals unblocked (HelperProcess).
class Termination {
 public:
  /// Call first thing in main, before any thread starts. Idempotent.
  static void install();
  /// Whether a signal asked for the end.
  static bool requested();
  /// The signal that asked (0 when none).
  static int signal();
  /// A descriptor that turns readable once the end was asked for, for a wait on input (poll);
  /// -1 before install.
  static int wakeDescriptor();
  /// Tests: asks for the end as the signal would.
  static void request(int signal);
  /// The program's last step settles its status: the signal that asked for the end (0 when
  /// none did). A signal that comes after it ends the program at once with the signal's
  /// status, so that an end a signal asked for never reads as a success.
  static int settle();

 private:
  static void wake();
};

}  // namespace pavona::platform
