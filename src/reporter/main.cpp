// The crash reporter "Bravek", started by the client's crash handler.
#include "reporter/BravekApp.h"

int main(int argc, char** argv) { return BravekMain(argc, argv); }
