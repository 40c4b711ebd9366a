// libFuzzer harness: any bytes as a scene or template file, read against the game's own
// content the way the content check reads every scene (docs/fuzzing.md).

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
    nk::Settings settings;
    Quiet listener;
    std::unique_ptr<nk::Engine> engine;

    World() {
        std::vector<std::string> errors;
        content = nk::Content::load(nk::default_content_root(nullptr), errors);
        nk::EngineConfig config;
        config.registry = &nk::game_registry();
        config.content = content;
        config.settings = &settings;
        config.listener = &listener;
        engine = std::make_unique<nk::Engine>(config);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static World world;
    std::string error;
    const auto j = nk::parse_json_text(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.json", error);
    if (!j) return 0;
    std::vector<std::string> errors;
    nk::SceneLoader loader(*world.engine, [&](const std::string& line) { errors.push_back(line); });
    auto roots = loader.read_scene(*j, "fuzz.json");
    loader.finish();
    for (nk::Object* r : roots) {
        nk::validate_physics(*r, world.content->project(), "fuzz.json", errors);
        nk::validate_draw_layers(*r, world.content->project(), "fuzz.json", errors);
    }
    for (nk::Object* r : roots) world.engine->destroy(r);
    world.engine->frame(0.0);
    return 0;
}
