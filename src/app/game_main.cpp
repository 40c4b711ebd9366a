// nagekiri: the game in a window; also takes offscreen screenshots and checks content.

#include "app/registration.h"
#include "app/sim/script_steps.h"
#include "app/sim/session.h"
#include "app/sim/simulator.h"
#include "platform/content.h"
#include "platform/sdl/events.h"
#include "platform/sdl/offscreen.h"
#include "platform/sdl/renderer.h"
#include "platform/sdl/window.h"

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

struct Options {
    bool help = false;
    bool version = false;
    bool check = false;
    bool fullscreen = false;
    bool mute = false;
    int width = 1280;
    int height = 720;
    std::optional<fs::path> data_dir;
    std::optional<std::string> scene;
    std::optional<std::uint64_t> seed;
    std::optional<fs::path> screenshot;
    int frames = 1;
    std::optional<fs::path> script;
};

void usage(std::ostream& out) {
    out << "usage: nagekiri [options]\n"
           "  --fullscreen          start in desktop fullscreen (F11 or Alt+Enter toggles)\n"
           "  --size WxH            window size in pixels (default 1280x720)\n"
           "  --mute                no sound\n"
           "  --data-dir DIR        keep the settings in DIR/settings.json\n"
           "  --scene N|NAME        start in this scene instead of the first\n"
           "  --seed N              seed the game's random draws (repeatable runs)\n"
           "  --script FILE         play a simulator script (docs/sim.md) in the window, then go on live\n"
           "  --screenshot FILE     draw offscreen with the software renderer and save a PNG\n"
           "  --frames N            frames to run before the screenshot (default 1)\n"
           "  --check               validate all content and exit\n"
           "  --help, --version\n"
           "See docs/window.md.\n";
}

bool parse_int(const std::string& s, long long lo, long long hi, long long& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end && out >= lo && out <= hi;
}

// Reads the command line; false with `error` set on a bad one.
bool parse_options(int argc, char** argv, Options& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](std::string& v) {
            if (i + 1 >= argc) {
                error = a + ": expected a value";
                return false;
            }
            v = argv[++i];
            return true;
        };
        std::string v;
        long long n = 0;
        if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--version") o.version = true;
        else if (a == "--check") o.check = true;
        else if (a == "--fullscreen") o.fullscreen = true;
        else if (a == "--mute") o.mute = true;
        else if (a == "--size") {
            if (!value(v)) return false;
            const auto x = v.find('x');
            long long w = 0, h = 0;
            if (x == std::string::npos || !parse_int(v.substr(0, x), 64, 16384, w) ||
                !parse_int(v.substr(x + 1), 64, 16384, h)) {
                error = "--size: expected WIDTHxHEIGHT such as 1280x720 (64 to 16384 each), got \"" + v + "\"";
                return false;
            }
            o.width = static_cast<int>(w);
            o.height = static_cast<int>(h);
        } else if (a == "--data-dir") {
            if (!value(v)) return false;
            o.data_dir = v;
        } else if (a == "--scene") {
            if (!value(v)) return false;
            o.scene = v;
        } else if (a == "--seed") {
            if (!value(v)) return false;
            std::uint64_t seed = 0;
            const char* end = v.data() + v.size();
            auto [p, ec] = std::from_chars(v.data(), end, seed);
            if (ec != std::errc() || p != end) {
                error = "--seed: expected a whole number >= 0, got \"" + v + "\"";
                return false;
            }
            o.seed = seed;
        } else if (a == "--screenshot") {
            if (!value(v)) return false;
            o.screenshot = v;
        } else if (a == "--frames") {
            if (!value(v)) return false;
            if (!parse_int(v, 1, 1'000'000, n)) {
                error = "--frames: expected a number of frames from 1 to 1000000, got \"" + v + "\"";
                return false;
            }
            o.frames = static_cast<int>(n);
        } else if (a == "--script") {
            if (!value(v)) return false;
            o.script = v;
        } else {
            error = "unknown option \"" + a + "\"";
            return false;
        }
    }
    return true;
}

// Where the player's settings live: --data-dir, else the platform's folder for the game's data.
fs::path settings_file(const Options& o) {
    fs::path dir;
    if (o.data_dir) {
        dir = *o.data_dir;
    } else if (char* pref = SDL_GetPrefPath("Nagekiri", "Nagekiri")) {
        dir = pref;
        SDL_free(pref);
    } else {
        std::cerr << "nagekiri: no folder for the settings (" << SDL_GetError() << "); progress is not kept\n";
        return {};
    }
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        std::cerr << dir.string() << ": cannot be created (" << ec.message() << "); progress is not kept\n";
        return {};
    }
    return dir / "settings.json";
}

// A simulator script for the window: the starting state and its steps.
struct Script {
    json settings = json::object();
    std::optional<json> scene;
    std::optional<std::uint64_t> seed;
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
    json j;
    try {
        j = json::parse(text.str());
    } catch (const json::parse_error& e) {
        error = file.string() + ": invalid JSON: " + e.what();
        return false;
    }
    try {
        if (!j.is_object()) throw nk::ScriptStepError("expected a JSON object");
        for (const auto& [k, v] : j.items()) {
            if (k == "settings") {
                if (!v.is_object()) throw nk::ScriptStepError("settings: expected {\"key\": integer, ...}");
                for (const auto& [key, value] : v.items())
                    if (!value.is_number_integer() || value.get<long long>() < INT32_MIN ||
                        value.get<long long>() > INT32_MAX)
                        throw nk::ScriptStepError("settings." + key + ": expected a 32-bit integer");
                out.settings = v;
            } else if (k == "scene") {
                if (!v.is_number_integer() && !v.is_string())
                    throw nk::ScriptStepError("scene: expected a scene number or name");
                out.scene = v;
            } else if (k == "seed") {
                if (!v.is_number_unsigned()) throw nk::ScriptStepError("seed: expected a whole number >= 0");
                out.seed = v.get<std::uint64_t>();
            } else if (k == "steps") {
                out.steps = nk::read_script_steps(v);
            } else if (k != "trace" && k != "screen" && k != "comment") {
                // The window shows what a trace would print and has a screen of its own.
                throw nk::ScriptStepError("unknown key \"" + k + "\" (scene, settings, seed, steps)");
            }
        }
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
           static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) * 0x9e3779b97f4a7c15ULL;
}

// The game: engine, settings and an event log that only passes content errors on.
std::unique_ptr<nk::Session> make_session(std::shared_ptr<const nk::Content> content, const Options& o,
                                          const Script* script, fs::path settings, nk::Screen screen) {
    nk::SessionConfig config;
    config.content = std::move(content);
    config.registry = &nk::game_registry();
    config.settings_file = std::move(settings);
    config.seed = o.seed ? *o.seed : script && script->seed ? *script->seed : fresh_seed();
    config.screen = screen;
    if (script)
        for (const auto& [k, v] : script->settings.items()) config.settings[k] = v.get<int>();
    auto session = std::make_unique<nk::Session>(std::move(config));
    session->recorder().on_event = [](const nk::GameEvent& e) {
        if (e.kind == "error") std::cerr << e.data.get<std::string>() << '\n';
    };
    return session;
}

bool start(nk::Session& session, const Options& o, const Script* script) {
    nk::Engine& engine = session.engine();
    std::string scene = "0";
    if (o.scene) scene = *o.scene;
    else if (script && script->scene) scene = script->scene->is_string() ? script->scene->get<std::string>()
                                                                        : std::to_string(script->scene->get<int>());
    if (start_scene(engine, scene)) return true;
    std::cerr << "nagekiri: scene \"" << scene << "\" is not in " << engine.content().display(engine.content().root() / "scenes.json")
              << " (it lists " << engine.content().scene_count() << " scenes)\n";
    return false;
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

// Runs the window until it is closed.
class GameWindow {
public:
    GameWindow(nk::Window& window, nk::Session& session, const nk::Content& content)
        : m_window(window), m_session(session), m_renderer(window.renderer(), content) {}

    // Handles pending events; false once the player closes the window.
    bool pump() {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) return false;
            if (m_window.handle(e)) continue;
            pass_to_game(e);
        }
        return true;
    }

    // Runs an engine frame of the real time passed (unless the caller ran one already) and
    // draws it. A suspended window runs none and keeps its sound paused. False once closed.
    bool frame(bool advance) {
        if (!pump()) return false;
        while (m_window.suspended()) {
            set_paused(true);
            SDL_WaitEventTimeout(nullptr, 100);
            if (!pump()) return false;
            m_window.frame_seconds();  // the time away is not game time
        }
        set_paused(false);
        nk::Engine& engine = m_session.engine();
        engine.screen() = m_window.screen();
        const double real = m_window.frame_seconds();
        if (advance) engine.frame(real);
        m_session.recorder().events.clear();
        m_renderer.draw(engine);
        m_window.present();
        return true;
    }

private:
    void pass_to_game(const SDL_Event& e) {
        nk::feed_event(m_session.engine().input(), e, nk::window_metrics(m_window.sdl_window(), m_window.renderer()));
    }
    void set_paused(bool) {
        // The sound's global pause follows the window once the audio device is wired.
    }

    nk::Window& m_window;
    nk::Session& m_session;
    nk::Renderer m_renderer;
};

int run_window(std::shared_ptr<const nk::Content> content, const Options& o, const Script* script) {
    nk::set_input_hints();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::cerr << "nagekiri: SDL cannot start (" << SDL_GetError() << ")\n";
        return 1;
    }
    int code = 0;
    {
        std::string error;
        nk::WindowOptions wo;
        wo.width = o.width;
        wo.height = o.height;
        wo.fullscreen = o.fullscreen;
        auto window = nk::Window::open(wo, error);
        if (!window) {
            std::cerr << "nagekiri: " << error << '\n';
            SDL_Quit();
            return 1;
        }
        auto session = make_session(content, o, script, settings_file(o), window->screen());
        session->engine().set_url_opener([](const std::string& url) { SDL_OpenURL(url.c_str()); });
        if (!start(*session, o, script)) {
            code = 2;
        } else {
            GameWindow game(*window, *session, *content);
            bool open = true;
            if (script) {
                try {
                    // Scripted frames are 1/60 s each, as in the simulator, drawn as they run.
                    nk::run_script_steps(*session, script->steps, [&] { return open = game.frame(false); });
                } catch (const nk::ScriptStepError& e) {
                    std::cerr << o.script->string() << ": " << e.what() << '\n';
                    code = 2;
                    open = false;
                }
            }
            while (open) open = game.frame(true);
        }
    }
    SDL_Quit();
    return code;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    std::string error;
    if (!parse_options(argc, argv, o, error)) {
        std::cerr << "nagekiri: " << error << '\n';
        usage(std::cerr);
        return 2;
    }
    if (o.help) {
        usage(std::cout);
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
