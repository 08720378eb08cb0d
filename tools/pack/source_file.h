// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Reading a tool's input file whole: only a regular file, and no more than a bound, so that a
// device or a pipe given by mistake is refused rather than read for ever.
#pragma once

#include <cstddef>
#include <string>

// Large enough for the whole text of a module, far beyond any edition source or container.
inline constexpr size_t kMaxInputFileBytes = size_t{64} << 20;

// The bytes of `path`; false with the reason ("not a regular file", "larger than 64 MiB", the
// system's error) when it cannot be had.
bool ReadInputFile(const std::string& path, std::string* out, std::string* error,
                   size_t limit = kMaxInputFileBytes);
