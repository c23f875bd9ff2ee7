#pragma once
// Archiving of an object by its declared properties. C++ has no introspection, so each class
// declares its properties once, in order, in a table; archiving writes every property of the
// class itself (not those of its base classes) under its name, and unarchiving reads them
// back by name.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/PlistValue.h"

namespace pavona {

/// A keyed archive: property name -> value (numbers boxed as integers or reals).
using KLArchive = platform::PlistValue::Dictionary;

template <typename T>
class KLPropertyTable {
 public:
  /// Declares a property. Supported: std::string, std::optional<std::string>, bool, integers,
  /// floating point and PlistValue members.
  template <typename M>
  KLPropertyTable& property(std::string name, M T::*member) {
    Entry e;
    e.name = name;
    e.encode = [member](const T& obj) { return box(obj.*member); };
    e.decode = [member](T& obj, const platform::PlistValue* v) { unbox(obj.*member, v); };
    entries_.push_back(std::move(e));
    return *this;
  }

  /// Every declared property under its name.
  KLArchive encode(const T& object) const {
    KLArchive out;
    for (const auto& e : entries_) out[e.name] = e.encode(object);
    return out;
  }
  /// A plain new object with every declared property read back by name. An absent key
  /// leaves a text property empty (nil) and a scalar one as the object was made.
  T decode(const KLArchive& archive) const {
    T object{};
    for (const auto& e : entries_) {
      auto it = archive.find(e.name);
      e.decode(object, it == archive.end() ? nullptr : &it->second);
    }
    return object;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> n;
    for (const auto& e : entries_) n.push_back(e.name);
    return n;
  }

 private:
  struct Entry {
    std::string name;
    std::function<platform::PlistValue(const T&)> encode;
    std::function<void(T&, const platform::PlistValue*)> decode;
  };

  template <typename M>
  static platform::PlistValue box(const M& v) {
    if constexpr (std::is_same_v<M, std::optional<std::string>>) {
      return v ? platform::PlistValue(*v) : platform::PlistValue();
    } else if constexpr (std::is_same_v<M, bool>) {
      return platform::PlistValue(v);
    } else if constexpr (std::is_integral_v<M>) {
      return platform::PlistValue(static_cast<long long>(v));
    } else if constexpr (std::is_floating_point_v<M>) {
      return platform::PlistValue(static_cast<double>(v));
    } else {
      return platform::PlistValue(v);
    }
  }

  template <typename M>
  static void unbox(M& out, const platform::PlistValue* v) {
    if constexpr (std::is_same_v<M, std::optional<std::string>>) {
      out = v && v->string() ? std::optional<std::string>(*v->string()) : std::nullopt;
    } else if constexpr (std::is_same_v<M, std::string>) {
      out = v ? v->asString() : std::string();
    } else if constexpr (std::is_same_v<M, platform::PlistValue>) {
      out = v ? *v : platform::PlistValue();
    } else if constexpr (std::is_same_v<M, bool>) {
      if (v && !v->isNull()) out = v->asBool(out);
    } else if constexpr (std::is_integral_v<M>) {
      if (v && !v->isNull()) out = static_cast<M>(v->asInteger(out));
    } else if constexpr (std::is_floating_point_v<M>) {
      if (v && !v->isNull()) out = static_cast<M>(v->asReal(out));
    }
  }

  std::vector<Entry> entries_;
};

}  // namespace pavona
