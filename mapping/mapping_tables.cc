#include "mapping/mapping_tables.h"

#include <atomic>

namespace zelk {

namespace {
// Set during start-up and shutdown only; atomic so a late reader never sees a torn pointer.
std::atomic<MappingTables*> g_mapping{nullptr};
}  // namespace

MappingTables* Mapping() { return g_mapping.load(std::memory_order_acquire); }

void SetMapping(MappingTables* tables) { g_mapping.store(tables, std::memory_order_release); }

}  // namespace zelk
