// The process-wide settings records.
#include "settings/settings_model.h"

Settings gSettings;
DeviceOptions gDeviceOptions;
