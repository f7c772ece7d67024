#pragma once
// Hints to the system about memory the program is about to fill.
#include <cstddef>

namespace voma {

// Asks for large pages under the whole large pages inside [start, start + bytes):
// filling tens of megabytes then takes a few page faults instead of thousands.
// Nothing happens where the system has no such pages or does not take the hint.
void adviseLargePages(void* start, std::size_t bytes);

}  // namespace voma
