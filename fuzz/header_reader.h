// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Reads a fuzz input's leading parameter bytes; past the end every byte is zero, so a short input
// still picks a size and metrics.
#pragma once

#include <cstddef>
#include <cstdint>

struct HeaderReader {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    uint8_t Byte() { return pos < size ? data[pos++] : 0; }
    uint16_t U16() { return static_cast<uint16_t>(Byte() | (Byte() << 8)); }  // little-endian
};
