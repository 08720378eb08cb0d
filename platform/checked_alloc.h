// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Allocation that stops the program when memory runs out, and the hooks tests use to make it run
// out.
#pragma once
#ifndef DAYLEAF_SEES_PLATFORM
#error "platform/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

struct FreeBlock {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using CheckedPtr = std::unique_ptr<T[], FreeBlock>;  // a block from CheckedAlloc

// Allocates with malloc (release with std::free or FreeBlock). When that fails it runs the
// installed out-of-memory handler and gives null; the handler is expected to end the program.
void* CheckedAlloc(size_t size);
template <class T>
CheckedPtr<T> CheckedAllocArray(size_t count) {
    if (count > SIZE_MAX / sizeof(T)) count = SIZE_MAX / sizeof(T);
    return CheckedPtr<T>(static_cast<T*>(CheckedAlloc(count * sizeof(T))));
}

// The program installs what a failed allocation does (nullptr: nothing but the null block).
void InstallOutOfMemoryHandler(void (*handler)());

// Tests: the n-th CheckedAlloc from now fails (1: the next one); 0 fails none.
void FailCheckedAllocAt(int n);
// Calls of CheckedAlloc since the start or the last reset (tests count the calls of an
// operation).
int CheckedAllocCalls();
// Counts from 0 again and fails none; the handler stays.
void ResetCheckedAlloc();
