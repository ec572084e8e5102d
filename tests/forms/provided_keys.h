// Keys handed to the window system's input only once both of its rings are
// empty (inside a modal loop: a menu's, a message box's), one at a time.
#pragma once
#include <deque>

#include "windows/messages/window_messages.h"
#include "windows/messages/window_queue.h"

struct ProvidedKeys {
  static std::deque<int> &keys() {
    static std::deque<int> k;
    return k;
  }
  static bool provide() {
    if (keys().empty()) return false;
    PushInputEvent(WM_KEYDOWN, keys().front(), 0);
    keys().pop_front();
    return true;
  }
  // Installs the provider with the keys; Stop takes it away.
  static void start(std::deque<int> k) {
    keys() = std::move(k);
    WSSetInputProvider(provide);
  }
  static void stop() {
    WSSetInputProvider(nullptr);
    keys().clear();
  }
};
