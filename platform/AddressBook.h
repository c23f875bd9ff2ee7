#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Recorder.h"

namespace pavona::platform {

/// The contacts on the device: names and phone numbers, behind the user's permission. Tests
/// fill the book and decide what the user answers. Thread-safe.
class AddressBook : public Recorder<AddressBook> {
 public:
  enum class Authorization { NotDetermined, Restricted, Denied, Authorized };
  struct Person {
    std::string firstName;
    std::string lastName;
    std::vector<std::string> phones;
    std::string middleName;
  };

  static Authorization authorizationStatus() {
    std::lock_guard lock(mutex());
    return state().status;
  }
  /// Asks the user once (the answer set by setAnswer); later calls repeat the decision.
  /// `done` runs on the calling thread.
  static void requestAccess(const std::function<void(bool granted)>& done) {
    bool granted;
    {
      std::lock_guard lock(mutex());
      ++state().requests;
      if (state().status == Authorization::NotDetermined)
        state().status = state().answer ? Authorization::Authorized : Authorization::Denied;
      granted = state().status == Authorization::Authorized;
    }
    if (done) done(granted);
  }
  /// Everyone, when access is granted; nobody otherwise.
  static std::vector<Person> people() {
    std::lock_guard lock(mutex());
    if (state().status != Authorization::Authorized) return {};
    return state().people;
  }

  static void setPeople(std::vector<Person> people) {
    std::lock_guard lock(mutex());
    state().people = std::move(people);
  }
  static void setAuthorizationStatus(Authorization a) {
    std::lock_guard lock(mutex());
    state().status = a;
  }
  static void setAnswer(bool grant) {
    std::lock_guard lock(mutex());
    state().answer = grant;
  }
  static int requestCount() {
    std::lock_guard lock(mutex());
    return state().requests;
  }

 private:
  friend class Recorder<AddressBook>;
  struct State {
    std::vector<Person> people;
    Authorization status = Authorization::NotDetermined;
    bool answer = true;
    int requests = 0;
  };
};

}  // namespace pavona::platform
