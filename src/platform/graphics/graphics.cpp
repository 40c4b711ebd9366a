#include "platform/describe.h"

namespace nk {
void register_graphics(Registry&) {}
} // namespace nk
