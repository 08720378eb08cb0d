// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The platform's one record.
#include "platform/services.h"

constinit Platform gPlatform{};
