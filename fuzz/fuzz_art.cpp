// libFuzzer harness: any bytes as the start of an SVG file; whatever it says, the size and
// pivot that come out are finite and the size positive (docs/fuzzing.md).

#include "platform/content.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    nk::ArtInfo info;
    nk::read_art_attributes(std::string_view(reinterpret_cast<const char*>(data), size), info);
    const bool sound = std::isfinite(info.size.x) && std::isfinite(info.size.y) && info.size.x > 0 && info.size.y > 0 &&
                       std::isfinite(info.pivot.x) && std::isfinite(info.pivot.y);
    if (!sound) std::abort();
    return 0;
}
