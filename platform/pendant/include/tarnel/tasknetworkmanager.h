#pragma once

namespace tarnel {

// The task network link to the controller; down until a test sets it.
class TaskNetworkManager {
  public:
    static bool isConnect();
    // Test hook.
    static void setConnect(bool connected);
};

}  // namespace tarnel
