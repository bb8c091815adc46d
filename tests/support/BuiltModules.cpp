// Linked into every test and benchmark program of the build. The client loads its own modules
// only from beside itself; these programs stand in folders of their own, so they name the
// modules through the setting a user could give as well. Before main, while no thread can read
// the environment; a value already given (a test that chose another file) stands.
#include <cstdlib>

namespace {

const bool g_builtModulesNamed = [] {
  ::setenv("QV_VIDEO_FRAME_MODULE", QV_VIDEO_FRAME_MODULE_PATH, 0);
  return true;
}();

}  // namespace
