// A module for the library loader's tests: two functions, and nothing under the names the tests
// ask for in vain.
extern "C" __attribute__((visibility("default"))) int qv_loader_test_answer() { return 42; }
extern "C" __attribute__((visibility("default"))) int qv_loader_test_twice(int n) { return 2 * n; }
