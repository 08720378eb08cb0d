// The process-wide settings records.
#include "shell/settings.h"

Settings gSettings;
DeviceOptions gDeviceOptions;
