// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// iCalendar's content lines: text escaped, lines folded at 75 octets, each ended by CR LF.
#pragma once

#include <string>
#include <string_view>

// A TEXT value: backslash, semicolon and comma escaped, line ends as \n; control characters
// other than tab dropped.
std::string IcsEscape(std::string_view text);
// A parameter value (a TZID): quoted when it holds ; : or ,; quotes and control characters
// dropped.
std::string IcsParameterValue(std::string_view text);

class IcsWriter {
public:
    // One content line as it is, folded.
    void Line(std::string_view line);
    // NAME:escaped text, folded.
    void Property(std::string_view name, std::string_view text);
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};
