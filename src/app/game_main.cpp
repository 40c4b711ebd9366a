// nagekiri: the game in a window; also takes offscreen screenshots and checks content.

#include "app/registration.h"
#include "app/sim/script_header.h"
#include "app/sim/script_steps.h"
#include "app/sim/session.h"
#include "app/sim/simulator.h"
#include "platform/audio/audio.h"
#include "platform/content.h"
#include "platform/json_text.h"
#include "platform/preferences.h"
#include "platform/sdl/audio_device.h"
#include "platform/sdl/events.h"
#include "platform/sdl/game_loop.h"
#include "platform/sdl/logging.h"
#include "platform/sdl/offscreen.h"
#include "platform/sdl/options.h"
#include "platform/sdl/renderer.h"
#include "platform/sdl/renderer_choice.h"
#include "platform/sdl/window.h"
#include "platform/settings.h"
#ifdef __EMSCRIPTEN__
#include "app/web/browser_game.h"
#endif

#include <SDL.h>

#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

using Options = nk::ProgramOptions;

bool parse_int(const std::string& s, long long lo, long long hi, long long& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end && out >= lo && out <= hi;
}

// `dir`/`name` once the folder exists; empty, and one line saying `what` is not kept, when
// it cannot be made.
fs::path in_made_folder(const fs::path& dir, const char* name, const char* what) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        std::cerr << dir.string() << ": cannot be created (" << ec.message() << "); " << what << " not kept\n";
        return {};
    }
    return dir / name;
}

// Where the player's settings live: --data-dir, else the platform's folder for the game's data.
fs::path settings_file(const Options& o) {
    fs::path dir;
    if (o.data_dir) {
        dir = *o.data_dir;
    } else if (char* pref = SDL_GetPrefPath("", "nagekiri")) {
        // One level deep; SDL's folder ends in a separator.
        dir = fs::path(pref).parent_path();
        SDL_free(pref);
        // Earlier versions kept the store a level deeper, under Nagekiri/Nagekiri.
        const fs::path old = dir.parent_path() / "Nagekiri" / "Nagekiri" / "settings.json";
        std::string note;
        const bool moved = nk::adopt_old_store(old, dir / "settings.json", note);
        if (!note.empty()) std::cerr << "nagekiri: " << note << '\n';
        // A store that could not move is played where it is, so the progress goes on.
        std::error_code exists_ec;
        if (!moved && !note.empty() && fs::exists(old, exists_ec)) return old;
    } else {
        std::cerr << "nagekiri: no folder for the settings (" << SDL_GetError() << "); progress is not kept\n";
        return {};
    }
    return in_made_folder(dir, "settings.json", "progress is");
}

#ifndef __EMSCRIPTEN__
// The player's preferences: --data-dir's folder, else the configuration folder
// ($XDG_CONFIG_HOME, else ~/.config) under nagekiri/.
fs::path preferences_file(const Options& o) {
    const fs::path dir = o.data_dir ? *o.data_dir : nk::config_folder();
    if (dir.empty()) {
        std::cerr << "nagekiri: no configuration folder (HOME is not set); settings are not kept\n";
        return {};
    }
    return in_made_folder(dir, "preferences.json", "settings are");
}
#endif

// A simulator script for the window: the starting state and its steps.
struct Script {
    nk::ScriptHeader header;
    std::vector<nk::ScriptStep> steps;
};

bool read_script(const fs::path& file, Script& out, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file.string() + ": cannot be read";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    const auto parsed = nk::parse_json_text(text.str(), file.string(), error);
    if (!parsed) return false;
    const json& j = *parsed;
    try {
        out.header = nk::read_script_header(j);
        // The window shows what a trace would print, has a screen of its own and plays on
        // past the load that ends a simulator run; it plays the game's own content only.
        if (out.header.content) throw nk::ScriptStepError("content: the window plays the game's own content");
        out.steps = nk::read_script_steps(out.header.steps);
    } catch (const nk::ScriptStepError& e) {
        error = file.string() + ": " + e.what();
        return false;
    }
    return true;
}

bool start_scene(nk::Engine& engine, const std::string& scene) {
    long long number = 0;
    if (parse_int(scene, 0, 1'000'000, number)) return engine.start_scene(static_cast<int>(number));
    return engine.start_scene(scene);
}

std::uint64_t fresh_seed() {
    return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
           static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) *
               0x9e3779b97f4a7c15ULL;
}

// The game: engine, settings and an event log that only passes content errors on.
std::unique_ptr<nk::Session> make_session(std::shared_ptr<const nk::Content> content, const Options& o,
                                          const Script* script, fs::path settings, nk::Screen screen,
                                          nk::Preferences* preferences = nullptr) {
    nk::SessionConfig config;
    config.content = std::move(content);
    config.registry = &nk::game_registry();
    config.settings_file = std::move(settings);
    config.seed = o.seed ? *o.seed : script && script->header.seed ? *script->header.seed : fresh_seed();
    config.screen = screen;
    config.preferences = preferences;
    if (script) config.settings = script->header.settings;
    auto session = std::make_unique<nk::Session>(std::move(config));
    session->recorder().on_event = [](const nk::GameEvent& e) {
        if (e.kind == "error") std::cerr << e.data.get<std::string>() << '\n';
    };
    return session;
}

bool start(nk::Session& session, const Options& o, const Script* script) {
    nk::Engine& engine = session.engine();
    std::string scene = "0";
    if (o.scene)
        scene = *o.scene;
    else if (script && script->header.scene)
        scene = script->header.scene->is_string() ? script->header.scene->get<std::string>()
                                                  : std::to_string(script->header.scene->get<int>());
    // A scene that is not in the list is reported by the engine.
    return start_scene(engine, scene);
}

int take_screenshot(std::shared_ptr<const nk::Content> content, const Options& o, const Script* script) {
    std::string error;
    auto canvas = nk::OffscreenCanvas::create(o.width, o.height, error);
    if (!canvas) {
        std::cerr << "nagekiri: " << error << '\n';
        return 1;
    }
    // A screenshot never touches the player's own save unless --data-dir asks for one.
    auto session = make_session(content, o, script, o.data_dir ? settings_file(o) : fs::path(), canvas->screen());
    if (!start(*session, o, script)) return 2;
    try {
        if (script) nk::run_script_steps(*session, script->steps, nullptr);
    } catch (const nk::ScriptStepError& e) {
        std::cerr << o.script->string() << ": " << e.what() << '\n';
        return 2;
    }
    session->frames(o.frames);
    nk::Renderer renderer(canvas->renderer(), *content);
    renderer.draw(session->engine());
    if (!canvas->save_png(*o.screenshot, error)) {
        std::cerr << "nagekiri: " << error << '\n';
        return 1;
    }
    return 0;
}

int run_window(std::shared_ptr<const nk::Content> content, const Options& o, const Script* script) {
    // The log and crash reports of a played game; --data-dir keeps them there instead.
    if (const fs::path state = o.data_dir ? *o.data_dir : nk::state_folder(); !state.empty()) {
        nk::start_log_file(state / "nagekiri.log");
        nk::write_crash_reports_to(state / "crash-report.txt");
    }
    nk::set_input_hints();
#ifdef __EMSCRIPTEN__
    // A browser gives WebGL and nothing to choose from.
    const nk::RendererChoice renderer{nk::RendererKind::Accelerated, "the browser's WebGL"};
#else
    // Before SDL starts: the probe of what OpenGL runs on forks.
    const nk::RendererChoice renderer = nk::choose_window_renderer(o.renderer);
#endif
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::cerr << "nagekiri: SDL cannot start (" << SDL_GetError() << ")\n";
        return 1;
    }
    int code = 0;
    {
        std::string error;
        const fs::path store_file = settings_file(o);
#ifdef __EMSCRIPTEN__
        // The page keeps only the saves folder in its storage: the preferences go beside the store.
        const fs::path prefs_file = store_file.empty() ? fs::path() : store_file.parent_path() / "preferences.json";
#else
        const fs::path prefs_file = preferences_file(o);
#endif
        // On the heap: in a browser the game, and the engine's pointer to these, outlive this function.
        auto prefs =
            prefs_file.empty() ? std::make_unique<nk::Preferences>() : std::make_unique<nk::Preferences>(prefs_file);
        nk::WindowOptions wo;
        wo.width = o.width;
        wo.height = o.height;
        // --size wins over the remembered window; the remembered place only goes with its size.
        if (auto place = prefs->window_place(); place && !o.size_given) {
            wo.width = place->width;
            wo.height = place->height;
            wo.x = place->x;
            wo.y = place->y;
        }
        wo.fullscreen = o.fullscreen || prefs->fullscreen();
        wo.renderer = renderer.kind;
        auto window = nk::Window::open(wo, error);
        if (!window) {
            std::cerr << "nagekiri: " << error << '\n';
            SDL_Quit();
            return 1;
        }
        std::cerr << "nagekiri: drawing with SDL's " << window->renderer_name() << " renderer (" << renderer.reason
                  << ")\n";
        auto session = make_session(content, o, script, store_file, window->screen(), prefs.get());
        nk::Engine& engine = session->engine();
        engine.set_url_opener([](const std::string& url) { SDL_OpenURL(url.c_str()); });
        // Before the first scene, so its music already reaches the speakers.
        auto device = std::make_shared<nk::AudioDevice>();
        device->set_muted(o.mute);
        engine.audio().set_sink(device);
        if (!start(*session, o, script)) {
            code = 2;
        } else {
#ifdef __EMSCRIPTEN__
            // The page runs the loop from its frame callback and keeps the game; main returns.
            nk::run_in_browser({content, std::move(window), std::move(prefs), std::move(session), device, o.mute,
                                script != nullptr, script ? script->steps : std::vector<nk::ScriptStep>{},
                                o.script ? o.script->string() : std::string()});
            return 0;
#endif
            nk::GameLoop loop(*window, engine, *content, device, o.mute);
            // The window shows the game; nothing reads its event log, so it is not kept.
            loop.after_frame = [&] { session->recorder().events.clear(); };
            bool open = true;
            if (script) {
                try {
                    // Scripted frames are 1/60 s each, as in the simulator, drawn as they run.
                    nk::run_script_steps(*session, script->steps, [&] { return open = loop.show(); });
                } catch (const nk::ScriptStepError& e) {
                    std::cerr << o.script->string() << ": " << e.what() << '\n';
                    code = 2;
                    open = false;
                }
            }
            while (open) open = loop.step();
        }
        // Voices end before the device closes.
        engine.audio().set_sink(nullptr);
        // The window comes back where the player left it; a fullscreen window keeps the last
        // windowed place.
        if (!window->fullscreen()) {
            nk::Preferences::WindowPlace place;
            SDL_GetWindowPosition(window->sdl_window(), &place.x, &place.y);
            SDL_GetWindowSize(window->sdl_window(), &place.width, &place.height);
            prefs->set_window_place(place);
        }
        prefs->save();
    }
    SDL_Quit();
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    std::string error;
    if (!nk::parse_program_options(std::vector<std::string>(argv + 1, argv + argc), o, error)) {
        std::cerr << "nagekiri: " << error << " (see nagekiri --help)\n";
        return 2;
    }
    if (o.help) {
        nk::print_usage(std::cout);
        return 0;
    }
    if (o.version) {
        std::cout << "nagekiri " << NK_VERSION << '\n';
        return 0;
    }
    const fs::path root = nk::default_content_root(argv[0]);
    if (o.check) {
        const auto errors = nk::check_content(root, nk::game_registry());
        for (const auto& e : errors) std::cerr << e << '\n';
        if (errors.empty()) std::cout << "content ok: " << root.string() << '\n';
        return errors.empty() ? 0 : 1;
    }
    std::vector<std::string> errors;
    std::shared_ptr<const nk::Content> content = nk::Content::load(root, errors);
    for (const auto& e : errors) std::cerr << e << '\n';
    if (content->scene_count() == 0) {
        std::cerr << "nagekiri: " << root.string() << " lists no scenes\n";
        return 1;
    }
    Script script;
    if (o.script && !read_script(*o.script, script, error)) {
        std::cerr << error << '\n';
        return 2;
    }
    const Script* s = o.script ? &script : nullptr;
    return o.screenshot ? take_screenshot(content, o, s) : run_window(content, o, s);
}
