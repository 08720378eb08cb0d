// The installed resource table and its look-up.
#include "platform/resources.h"

namespace {
std::span<const ResourceEntry> gTable;
}

bool FindResource(ResourceType type, uint16_t number, ResourceBlock* out) {
    for (const ResourceEntry& e : gTable) {
        if (e.type == type && e.number == number) {
            if (out) *out = ResourceBlock{e.bytes, e.bytes ? e.size : 0};
            return true;
        }
    }
    return false;
}

void InstallResources(std::span<const ResourceEntry> table) { gTable = table; }

std::span<const ResourceEntry> InstalledResources() { return gTable; }
