// libFuzzer harness: any bytes as a scene or template file, read against the game's own
// content the way the content check reads every scene, then played for a second of frames
// (docs/fuzzing.md).

#include "app/registration.h"
#include "app/sim/simulator.h"
#include "platform/content.h"
#include "platform/engine.h"
#include "platform/graphics/graphics.h"
#include "platform/json_text.h"
#include "platform/physics/collider.h"
#include "platform/scene_loader.h"
#include "platform/settings.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

class Quiet final : public nk::EngineListener {
public:
    void content_error(const std::string&) override {}
};

struct World {
    std::shared_ptr<const nk::Content> content;

    World() {
        std::vector<std::string> errors;
        content = nk::Content::load(nk::default_content_root(nullptr), errors);
    }
};

// What a loaded scene's behaviours do over this many frames is fuzzed too: a field that
// reads cleanly can still break an update.
constexpr int kFrames = 60;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static World world;
    std::string error;
    const auto j = nk::parse_json_text(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.json", error);
    if (!j) return 0;
    // A fresh engine, store and run state for every input, so a failing input fails alone.
    nk::Settings settings;
    Quiet listener;
    nk::EngineConfig config;
    config.registry = &nk::game_registry();
    config.content = world.content;
    config.settings = &settings;
    config.listener = &listener;
    nk::Engine engine(config);
    std::vector<std::string> errors;
    nk::SceneLoader loader(engine, [&](const std::string& line) { errors.push_back(line); });
    auto roots = loader.read_scene(*j, "fuzz.json");
    loader.finish();
    for (nk::Object* r : roots) {
        nk::validate_physics(*r, world.content->project(), "fuzz.json", errors);
        nk::validate_draw_layers(*r, world.content->project(), "fuzz.json", errors);
    }
    for (int i = 0; i < kFrames; ++i) engine.frame(1.0 / 60.0);
    return 0;
}
