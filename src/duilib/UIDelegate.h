#pragma once

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace DuiLib {

// A bound handler: a member function of an object, or any callable. The object and function
// identity are kept so that `-=` can unbind the same pair again.
class CDelegateBase {
 public:
  CDelegateBase() = default;
  CDelegateBase(std::function<bool(void*)> fn, const void* object = nullptr,
                std::string method = {})
      : _fn(std::move(fn)), _object(object), _method(std::move(method)) {}
  bool operator()(void* param) const { return _fn ? _fn(param) : true; }
  bool Same(const CDelegateBase& other) const {
    return _object != nullptr && _object == other._object && _method == other._method;
  }

 private:
  std::function<bool(void*)> _fn;
  const void* _object = nullptr;
  std::string _method;
};

template <class O, class T>
CDelegateBase MakeDelegate(O* object, bool (T::*method)(void*)) {
  // The member pointer's bytes only serve as an identity for `-=`.
  std::string identity(sizeof(method), '\0');
  std::memcpy(identity.data(), &method, sizeof(method));
  return CDelegateBase([object, method](void* p) { return (object->*method)(p); }, object,
                       std::move(identity));
}

inline CDelegateBase MakeDelegate(bool (*fn)(void*)) {
  return CDelegateBase(fn, reinterpret_cast<const void*>(fn));
}

// Several handlers for one source (a control's notifications, events or size changes). A
// handler returning false stops the ones after it.
class CEventSource {
 public:
  void operator+=(const CDelegateBase& d) { _delegates.push_back(d); }
  void operator+=(std::function<bool(void*)> fn) { _delegates.emplace_back(std::move(fn)); }
  void operator-=(const CDelegateBase& d);
  bool operator()(void* param);
  explicit operator bool() const { return !_delegates.empty(); }
  void Clear() { _delegates.clear(); }

 private:
  std::vector<CDelegateBase> _delegates;
};

}  // namespace DuiLib
