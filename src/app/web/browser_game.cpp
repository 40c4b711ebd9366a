#include "app/web/browser_game.h"

#include "app/sim/session.h"
#include "platform/content.h"
#include "platform/preferences.h"
#include "platform/sdl/audio_device.h"
#include "platform/sdl/game_loop.h"
#include "platform/sdl/window.h"

#include <emscripten.h>

#include <cmath>
#include <iostream>
#include <optional>

namespace nk {

namespace {

// web/pre.js mounts the saves folder on IndexedDB; this copies it there, after every save of
// the store or the preferences.
EM_JS(void, store_saves, (), { Module.nkStoreSaves(); });

double rounded(double t) { return std::round(t * 1e4) / 1e4; }

// One line a call: the page's console shows each print as one message.
void print(const nlohmann::ordered_json& line) { std::cout << line.dump() << std::endl; }

struct Running {
    BrowserGame game;
    std::unique_ptr<GameLoop> loop;
    std::optional<ScriptPlayer> script;
    bool first_frame_told = false;

    void told(const GameEvent& e) {
        if (e.kind == "error") {
            std::cerr << e.data.get<std::string>() << std::endl;
            return;
        }
        if (e.kind == "save") store_saves();
        // A page opened with a script is a test or a bug report: it tells everything.
        if (game.scripted || e.kind == "scene" || e.kind == "save")
            print({{"frame", e.frame}, {"time", rounded(e.time)}, {e.kind, e.data}});
    }

    void end_script() {
        Engine& engine = game.session->engine();
        print({{"frame", engine.clock().frame()},
               {"time", rounded(engine.clock().time())},
               {"end",
                {{"scene", {{"number", engine.scene_number()}, {"name", engine.scene_name()}}},
                 {"settings", settings_json(game.session->settings())}}}});
        script.reset();
    }

    // A scripted frame is 1/60 s of game time whatever the page's rate, as on the desktop.
    void script_turn() {
        if (loop->suspended()) {
            loop->show();
            return;
        }
        try {
            if (script->frame()) {
                loop->show();
                return;
            }
        } catch (const ScriptStepError& e) {
            // As on the desktop the script stops here; the page plays on live.
            std::cerr << game.script_name << ": " << e.what() << std::endl;
            script.reset();
            return;
        }
        end_script();
    }

    void turn() {
        if (script)
            script_turn();
        else if (!loop->step(0))
            emscripten_cancel_main_loop();
        if (!first_frame_told) {
            first_frame_told = true;
            // Milliseconds since the page began to load: the start-up a player waits through.
            print({{"startup", {{"first_frame_ms", std::lround(emscripten_get_now())}}}});
        }
    }
};

void turn(void* running) { static_cast<Running*>(running)->turn(); }

}  // namespace

void run_in_browser(BrowserGame game) {
    // Kept for the life of the page: the browser calls back into it every frame.
    auto* r = new Running{std::move(game)};
    Session& session = *r->game.session;
    r->loop =
        std::make_unique<GameLoop>(*r->game.window, session.engine(), *r->game.content, r->game.device, r->game.mute);
    // Nothing reads the event log in the page, so it is not kept.
    r->loop->after_frame = [r] { r->game.session->recorder().events.clear(); };
    if (r->game.scripted) r->script.emplace(session, std::move(r->game.steps));
    // The settings sheet saves the preferences beside the store: copied to the storage too.
    r->game.preferences->after_save = [] { store_saves(); };
    // What happened before the page took over (the first scene's load) is told as well.
    for (const GameEvent& e : session.recorder().events) r->told(e);
    session.recorder().events.clear();
    session.recorder().on_event = [r](const GameEvent& e) { r->told(e); };
    emscripten_set_main_loop_arg(turn, r, 0, false);
}

}  // namespace nk
