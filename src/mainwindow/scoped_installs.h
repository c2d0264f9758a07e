#pragma once
// What the main window puts into program-wide hooks and pointers, taken out again when the window
// goes: a hook that captured the window can never call a closed one.

#include <functional>
#include <utility>
#include <vector>

namespace sq {

class TScopedInstalls {
public:
  TScopedInstalls() = default;
  TScopedInstalls(const TScopedInstalls&) = delete;
  TScopedInstalls& operator=(const TScopedInstalls&) = delete;
  // Takes everything out, the latest install first.
  ~TScopedInstalls() {
    for (auto undo = undos_.rbegin(); undo != undos_.rend(); ++undo)
      (*undo)();
  }

  // Puts Value into Slot now and an empty value there when this goes.
  template <class T, class V>
  void Set(T& Slot, V&& Value) {
    Slot = std::forward<V>(Value);
    undos_.push_back([&Slot] { Slot = T{}; });
  }
  // Runs Uninstall when this goes, for a hook that its unit installs through a function.
  void OnRelease(std::function<void()> Uninstall) { undos_.push_back(std::move(Uninstall)); }

private:
  std::vector<std::function<void()>> undos_;
};

}  // namespace sq
