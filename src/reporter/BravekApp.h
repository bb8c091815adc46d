#pragma once

#include <functional>

class CMainFrame;

// A way in for programs that drive the window the way a user would; the program itself passes
// nothing.
struct BravekHooks {
  std::function<void(CMainFrame&)> windowShown;
};

// The crash reporter's entry: reads the six arguments, then either shows its window or, in
// silent mode, sends the report at once. Always 0.
int BravekMain(int argc, char** argv, const BravekHooks& hooks = {});
