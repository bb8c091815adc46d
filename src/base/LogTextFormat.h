#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

// Appends `format` applied to `args` to `out` exactly as vswprintf would print it, for the
// conversions log calls use. glibc's wide printf takes a process-wide lock (its charset
// converter's) on every call, which lines up threads that log at once; this does not.
// False, with `out` and `args` in an unspecified state, for what it leaves to vswprintf
// (positional arguments, %n, narrow text outside ASCII, unknown conversions): the caller then
// formats a copy of the arguments with vswprintf. Once `out` holds more than `stopAfter`
// characters the rest of the format is skipped.
bool AppendLogText(std::wstring& out, std::size_t stopAfter, const wchar_t* format, va_list args);
