// The shipped edition: the lesson containers (RCDATA 1001-1036) and the table of contents
// (RCDATA 32767), generated at build time from the edition sources.
#pragma once

#include <span>

#include "platform/resources.h"

// The edition's resource table; the entries live for the whole run.
std::span<const ResourceEntry> EditionResources();

// Adds the edition's table to the program's resources; later calls do nothing.
void InstallEditionResources();
