// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The process-wide settings records.
#include "settings/settings_model.h"

Settings gSettings;
DeviceOptions gDeviceOptions;
