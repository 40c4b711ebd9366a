// libFuzzer harness: any bytes as a simulator script, through the reader the simulator and
// the window share (docs/fuzzing.md).

#include "app/registration.h"
#include "app/sim/script_header.h"
#include "app/sim/script_steps.h"
#include "platform/json_text.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const auto j =
        nk::parse_json_text(std::string_view(reinterpret_cast<const char*>(data), size), "script.json", error);
    if (!j) return 0;
    try {
        const nk::ScriptHeader header = nk::read_script_header(*j);
        nk::read_script_steps(header.steps, &nk::game_registry());
    } catch (const nk::ScriptStepError&) {
        // Refused with its one line: what a bad script should get.
    }
    return 0;
}
