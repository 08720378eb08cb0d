// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The counted allocation and its out-of-memory handler.
#include "platform/checked_alloc.h"

#include "platform/services.h"

namespace {

int gAllocCalls = 0;
int gFailAtCall = 0;  // 0: none

}  // namespace

void* CheckedAlloc(size_t size) {
    ++gAllocCalls;
    void* block = nullptr;
    // malloc(0) may give null, which would pass for exhausted memory, so size 0 asks for one byte.
    // A planned failure skips malloc and then takes the same path as a real one.
    if (gFailAtCall == 0 || gAllocCalls != gFailAtCall) block = std::malloc(size ? size : 1);
    if (!block && gPlatform.hooks.outOfMemory) gPlatform.hooks.outOfMemory();
    return block;
}

void InstallOutOfMemoryHandler(void (*handler)()) { gPlatform.hooks.outOfMemory = handler; }

// Stored as an absolute call number: after 5 calls, n = 2 fails the 7th.
void FailCheckedAllocAt(int n) { gFailAtCall = n > 0 ? gAllocCalls + n : 0; }
int CheckedAllocCalls() { return gAllocCalls; }
void ResetCheckedAlloc() {
    gAllocCalls = 0;
    gFailAtCall = 0;
}
