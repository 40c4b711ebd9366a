// The window program itself killed at random points of a scripted game: whatever the moment,
// its store loads without a word and holds one of the stores the game saved on the way, and
// its backup reads or is absent.

#include "app/sim/simulator.h"
#include "platform/json_text.h"
#include "platform/settings.h"
#include "support/fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#ifdef NK_GAME_BINARY
namespace nk {
namespace {

namespace fs = std::filesystem;
using Values = std::map<std::string, int, std::less<>>;

const fs::path kSource = NK_SOURCE_DIR;
const fs::path kScript = kSource / "docs/examples/fullgame.json";

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every store the script's game saves, as the simulator plays it.
std::set<Values> saved_stores() {
    // The simulator writes one JSON object per line, and the lines with a "save" member carry the
    // whole store as it was saved.
    std::string error;
    const auto script = parse_json_text(read_file(kScript), kScript.string(), error);
    if (!script) {
        ADD_FAILURE() << error;
        return {};
    }
    std::ostringstream out, err;
    EXPECT_EQ(run_script(*script, kScript.string(), test::shipped_content_root(), out, err), 0) << err.str();
    // The empty store belongs to the set from the start, because a kill before the first save
    // leaves a game with nothing stored. Equal saves fall together in the set.
    std::set<Values> stores{Values{}};
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) {
        const auto j = nlohmann::json::parse(line);
        if (j.contains("save")) stores.insert(j["save"].get<Values>());
    }
    return stores;
}

// The parent gets the child's process id at once, or -1 when the fork failed. The child never
// returns from here: execl turns it into the game under the same id, so the later kill hits the
// game itself and not a shell around it.
pid_t start_game(const fs::path& dir) {
    const pid_t child = ::fork();
    if (child != 0) return child;
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
    // These strings own the text that execl is given, so they have to live until that call.
    const std::string data = (dir / "data").string(), script = kScript.string();
    // _exit skips the exit handlers and the stdio buffers copied from the test program, which
    // would otherwise run or be written twice. Codes 126 and 127 reach the parent as a normal
    // exit, which it reports as a game that ended by itself.
    if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) ::_exit(126);
    ::execl(NK_GAME_BINARY, NK_GAME_BINARY, "--mute", "--renderer", "software", "--data-dir", data.c_str(), "--script",
            script.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
}

TEST(WindowKillTest, KilledAnywhereInAGameTheStoreHoldsOneOfItsSaves) {
    const std::set<Values> stores = saved_stores();
    // Three means the empty store and at least two different ones with values.
    ASSERT_GE(stores.size(), 3u);
    // mkdtemp writes the real name over the X's in place, so it needs a buffer it may change, and
    // the path is taken from it afterwards.
    std::string tmpl = (fs::temp_directory_path() / "nk-window-kill-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const fs::path dir = tmpl;
    const char* rounds_env = std::getenv("NK_WINDOW_KILL_ROUNDS");
    // Text that is no number gives 0 rounds, and then the check on found at the end fails instead
    // of passing with nothing tested.
    const int rounds = rounds_env ? std::atoi(rounds_env) : 16;
    std::mt19937 random(20261225);
    // Most kills land in the start-up and the first saves; some around level 1's win.
    std::uniform_int_distribution<long> early_ms(0, 1200), late_ms(7200, 7800);
    int found = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::error_code ec;
        // Each round starts without a store. Only the data folder is emptied; config and state
        // stay from round to round.
        fs::remove_all(dir / "data", ec);
        // Rounds 4, 9, 14 and so on wait for the late window: of 16 rounds, 3 are late and 13
        // early.
        const long ms = round % 5 == 4 ? late_ms(random) : early_ms(random);
        const pid_t child = start_game(dir);
        ASSERT_GT(child, 0);
        // 7450 ms becomes 7 s and 450000000 ns; nanosleep refuses a nanosecond part of a whole
        // second or more.
        const timespec pause{ms / 1000, (ms % 1000) * 1000000};
        ::nanosleep(&pause, nullptr);
        ::kill(child, SIGKILL);
        // Waiting for the child makes sure it is gone before its files are read, and leaves no
        // zombie behind.
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the game ended by itself before the kill at " << ms << " ms, status "
                                         << status;

        const fs::path file = dir / "data/settings.json", backup = dir / "data/settings.json.bak";
        // No file is a fair result of an early kill, so such a round has nothing to check here.
        if (fs::exists(file)) {
            ::testing::internal::CaptureStderr();
            // Capturing starts before this line because the file is read while the object is
            // built, and a complaint would go to stderr then.
            Settings s(file);
            EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "killed at " << ms << " ms";
            EXPECT_TRUE(stores.contains(s.values())) << "killed at " << ms << " ms: a store the game never saved";
            // Empty stores are not counted: they would pass even if the game had never saved.
            found += !s.values().empty();
        }
        if (fs::exists(backup)) {
            Values values;
            std::string error;
            EXPECT_TRUE(Settings::parse(read_file(backup), values, error)) << error;
            EXPECT_TRUE(stores.contains(values)) << "killed at " << ms << " ms: a backup the game never saved";
        }
        if (HasFailure()) break;
    }
    EXPECT_GT(found, 0) << "no kill came after a save: the test would show nothing";
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace nk
#endif
