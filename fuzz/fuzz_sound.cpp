// libFuzzer harness: any bytes as a sound definition of content/sounds, read and checked;
// a definition that reads and is short is also rendered, and every sample must be a finite
// number in -1..1 (docs/fuzzing.md).

#include "platform/audio/synth.h"
#include "platform/audio/synth_definition.h"
#include "platform/json_text.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
// Longer clips read the same way; rendering them only slows the search.
constexpr double kRenderedSeconds = 1.0;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const auto j = nk::parse_json_text(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.json", error);
    if (!j) return 0;
    std::vector<std::string> errors;
    const auto definition = nk::synth::read_definition(*j, "fuzz", "fuzz.json", errors);
    if (!definition || definition->length > kRenderedSeconds) return 0;
    const auto clip = nk::synthesize(*j, "fuzz", "fuzz.json", errors);
    if (!clip) std::abort();  // it read, so it must render
    for (const float s : clip->samples)
        if (!std::isfinite(s) || std::fabs(s) > 1.0f) std::abort();
    return 0;
}
