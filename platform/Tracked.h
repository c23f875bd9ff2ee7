#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>

namespace pavona::platform {

/// An object that back-references can watch: a TrackedRef or an Owner made from it reads as
/// gone once the object is destroyed. Views, view controllers and the delegate and data-source
/// interfaces are trackable (a virtual base, so an object that is several of them is tracked
/// once). A copy is a new object with its own lifetime. Main-thread objects: destroy them on
/// the thread that reads the references.
class Trackable {
 public:
  Trackable() : alive_(std::make_shared<char>(0)) {}
  Trackable(const Trackable&) : Trackable() {}
  Trackable& operator=(const Trackable&) { return *this; }
  /// Ends the lifetime early, e.g. at the top of a destructor that still runs code the
  /// references must not reach. Idempotent.
  void untrack() { alive_.reset(); }
  /// Expires when the object is destroyed (or untracked).
  std::weak_ptr<const void> lifetime() const { return alive_; }

 protected:
  ~Trackable() = default;

 private:
  std::shared_ptr<const void> alive_;
};

/// A non-owning reference that knows when its target has gone: get() is null from then on.
/// Made from a pointer to a trackable object, or from a shared or weak pointer.
template <typename T>
class TrackedRef {
 public:
  TrackedRef() = default;
  TrackedRef(std::nullptr_t) {}
  template <typename U>
  requires std::is_convertible_v<U*, T*> && std::is_base_of_v<Trackable, U> TrackedRef(U* target)
      : target_(target), life_(target ? lifetimeOf(target) : Life{}) {}
  template <typename U>
  requires std::is_convertible_v<U*, T*> TrackedRef(const std::shared_ptr<U>& target)
      : target_(target.get()), life_(target) {}
  template <typename U>
  requires std::is_convertible_v<U*, T*> TrackedRef(const std::weak_ptr<U>& target)
      : TrackedRef(target.lock()) {}
  template <typename U>
  requires(std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>)
      TrackedRef(const TrackedRef<U>& other)
      : target_(other.target_), life_(other.life_) {}

  /// The target, or null once it has gone (or when none was set).
  T* get() const { return life_.expired() ? nullptr : target_; }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  void reset() { *this = TrackedRef(); }

 private:
  template <typename>
  friend class TrackedRef;
  using Life = std::weak_ptr<const void>;
  static Life lifetimeOf(const Trackable* t) { return t->lifetime(); }
  T* target_ = nullptr;
  Life life_;
};

/// Who a callback belongs to: a target, timer, recogniser action or posted completion whose
/// owner has gone is skipped (and dropped where it is stored). Made from a pointer to a
/// trackable object (`this` in a view or controller), a shared or weak pointer, or nullptr
/// for a callback that belongs to nobody and so must capture nothing that can go away.
class Owner {
 public:
  Owner(std::nullptr_t) {}
  Owner(const Trackable* target) : tracked_(target != nullptr) {
    if (target) life_ = target->lifetime();
  }
  Owner(const Trackable& target) : Owner(&target) {}
  template <typename U>
  Owner(const std::shared_ptr<U>& target) : tracked_(target != nullptr) {
    if constexpr (std::is_base_of_v<Trackable, U>) {
      if (target) life_ = static_cast<const Trackable&>(*target).lifetime();
    } else {
      life_ = target;
    }
  }
  template <typename U>
  Owner(const std::weak_ptr<U>& target) : Owner(target.lock()) {
    tracked_ = true;  // an already-expired weak pointer names an owner that has gone
  }

  /// False once a tracked owner has gone; always true for nullptr.
  bool alive() const { return !tracked_ || !life_.expired(); }
  bool isNull() const { return !tracked_; }
  /// Whether both name the same owner (two nullptr owners are the same).
  bool sameAs(const Owner& other) const {
    if (tracked_ != other.tracked_) return false;
    return !life_.owner_before(other.life_) && !other.life_.owner_before(life_);
  }

 private:
  bool tracked_ = false;
  std::weak_ptr<const void> life_;
};

}  // namespace pavona::platform
