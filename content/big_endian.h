// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The container's numbers are 16-bit big-endian, read the same way by the reader and the packer.
#pragma once
#ifndef DAYLEAF_SEES_CONTENT
#error "content/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <cstdint>

// The two bytes at p; the caller has checked that both are there.
inline uint16_t ReadBigEndian16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}
