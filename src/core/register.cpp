/*
 * Enters the level play classes in the registry, each under a name equal to its class name, and
 * names RunState as the data a run keeps.
 */
#include "core/register.h"

#include "core/god.h"
#include "core/level_display.h"
#include "core/overlay.h"
#include "core/progress.h"
#include "core/replay.h"
#include "core/run_state.h"
#include "core/throw.h"
#include "platform/describe.h"

namespace nk {

// The set_run_data call matters as much as the classes: run_state throws when the run data is not
// a RunState, and MainPref::start, for one, calls it.
void register_core(Registry& registry) {
    registry.add<GOD>("GOD");
    registry.add<MainPref>("MainPref");
    registry.add<Weapons>("Weapons");
    registry.add<Pointer>("Pointer");
    registry.add<Whoosh>("Whoosh");
    registry.add<Countdown>("Countdown");
    registry.add<Currentlevel>("Currentlevel");
    registry.add<Levelpoint>("Levelpoint");
    registry.add<Points>("Points");
    registry.add<Progress>("Progress");
    registry.add<Progresscircle>("Progresscircle");
    registry.add<Replay>("Replay");
    registry.add<Replayicon>("Replayicon");
    registry.add<Skip>("Skip");
    registry.add<Restart>("Restart");
    registry.add<Welcome>("Welcome");
    registry.add<Pure>("Pure");
    // The level overlay.
    registry.add<Blackqout>("Blackqout");
    registry.add<Filter>("Filter");
    registry.add<FilterBack>("FilterBack");
    registry.add<Menu>("Menu");
    registry.add<Backshadow>("Backshadow");
    // Needs its own entry despite deriving from Backshadow, because its describe binds
    // ButtonActive to a different method.
    registry.add<Backshadow3>("Backshadow3");
    registry.add<Backshadowi>("Backshadowi");
    registry.add<Backshadowo>("Backshadowo");
    // What a run keeps across scene loads, for every folder.
    registry.set_run_data<RunState>();
}

}  // namespace nk
