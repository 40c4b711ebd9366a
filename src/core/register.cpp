#include "core/register.h"

#include "core/god.h"
#include "core/level_display.h"
#include "core/progress.h"
#include "core/replay.h"
#include "core/throw.h"
#include "platform/describe.h"

namespace nk {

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
    // Run state lives as long as the program: each new run starts it afresh.
    registry.on_new_run([] {
        GOD::new_run();
        MainPref::new_run();
        Welcome::new_run();
    });
}

}  // namespace nk
