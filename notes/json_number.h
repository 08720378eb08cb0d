// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Reading a whole number out of a JSON value, for the notes file and the sync folder's files.
#pragma once
#ifndef DAYLEAF_SEES_NOTES
#error "notes/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>

// A whole number in lowest .. highest, from any of the JSON number kinds; none otherwise.
inline std::optional<int64_t> JsonNumberIn(const nlohmann::json& value, int64_t lowest,
                                           int64_t highest) {
    int64_t n = 0;
    if (value.is_number_unsigned()) {
        const uint64_t u = value.get<uint64_t>();
        if (u > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
        n = static_cast<int64_t>(u);
    } else if (value.is_number_integer()) {
        n = value.get<int64_t>();
    } else {
        return std::nullopt;
    }
    if (n < lowest || n > highest) return std::nullopt;
    return n;
}
