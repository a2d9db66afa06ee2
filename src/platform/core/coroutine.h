// Coroutines for every compiler the game is built with: the standard header where the library
// has it; the browser build's libc++ 14 has only the experimental one, whose names are brought
// into std here so the routines read the same everywhere.
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
