// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Recording browser requests.
#include "platform/headless/shell_open.h"

bool RecordingShellOpen::OpenAddress(std::u16string_view address) {
    opened.emplace_back(address);
    return accept;
}
