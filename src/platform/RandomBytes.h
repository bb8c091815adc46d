#pragma once

#include <cstddef>
#include <string>

// Random bytes, and the one place that makes names of them.
namespace platform {

// Fills `out` with `size` bytes from the kernel's random source; false, with errno set, when the
// source fails (no getrandom in the kernel, a bad buffer) rather than trying for ever.
bool RandomBytes(void* out, std::size_t size);

// Bytes for names and ids that must differ from every other one made (a job's file number, a
// GUID): from the kernel's random source, or where that fails from the clock, this process and
// a count, which still differ, the count in the first eight bytes. Never fails; for names
// nobody must guess, RandomHexName. `source` is the random source, RandomBytes but in tests.
using RandomSource = bool (*)(void* out, std::size_t size);
void UniqueBytes(void* out, std::size_t size, RandomSource source = &RandomBytes);

// 16 hexadecimal digits from the kernel's random source, for names nobody guesses; empty when
// it gives none.
std::string RandomHexName();

}  // namespace platform
