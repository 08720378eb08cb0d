// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The writing side of the lesson store: a PalmDoc LZ77 compressor and the container writer that
// the edition compiler and the tests use.
#pragma once
#ifndef DAYLEAF_SEES_CONTENT
#error "content/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <cstdint>
#include <span>
#include <vector>

// Compresses `input` so that Decompress gives it back byte for byte. Greedy longest match in
// the 2047-byte window found through hash chains.
std::vector<uint8_t> CompressPalmDoc(std::span<const uint8_t> input);

// A container: area length, first day, last day (big-endian), the records (compressed length,
// decoded length, compressed bytes), four zero bytes, and a fill byte to an even size.
// Each decoded record must be 1 to 65535 bytes and compress to at most 65535 bytes, and the
// area (records and terminator) must fit in 65535 bytes; otherwise the result is empty.
std::vector<uint8_t> BuildContainer(uint16_t firstDay, uint16_t lastDay,
                                    std::span<const std::vector<uint8_t>> decodedRecords);
