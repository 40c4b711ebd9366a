// Saves killed at random points: the store always loads, with the values of one whole save,
// and its backup is always readable or absent.

#include "platform/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace nk {
namespace {

namespace fs = std::filesystem;
using Values = std::map<std::string, int, std::less<>>;

const char* const kKeys[] = {"begin", "level", "points", "wepid", "g2", "s3"};

// Every save writes the same number under every key, so a torn save would show as a mix.
// The first finished save is told on `ready`, so the kill always lands in a later one.
[[noreturn]] void save_forever(const fs::path& file, int from, int ready) {
    Settings s(file);
    for (int i = from;; ++i) {
        for (const char* k : kKeys) s.set(k, i);
        s.save();
        if (i == from) {
            const char done = 1;
            (void)!::write(ready, &done, 1);
            ::close(ready);
        }
    }
}

// Waits for the child's first finished save; false after ten seconds without one.
bool first_save_done(int ready) {
    pollfd p{ready, POLLIN, 0};
    char done = 0;
    return ::poll(&p, 1, 10000) == 1 && ::read(ready, &done, 1) == 1;
}

int common_value(const Values& v) {
    if (v.size() != std::size(kKeys)) return -1;
    const int first = v.begin()->second;
    for (const auto& [k, n] : v)
        if (n != first) return -1;
    return first;
}

TEST(StoreKillTest, KilledMidSaveTheStoreHoldsOneWholeSave) {
    std::string tmpl = (fs::temp_directory_path() / "nk-kill-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const fs::path dir = tmpl;
    const fs::path file = dir / "settings.json";
    const fs::path backup = dir / "settings.json.bak";
    // NK_KILL_ROUNDS makes a longer run; the seed makes a failure repeatable.
    const char* rounds_env = std::getenv("NK_KILL_ROUNDS");
    const int rounds = rounds_env ? std::atoi(rounds_env) : 300;
    std::mt19937 random(20261225);
    std::uniform_int_distribution<long> delay_us(0, 5000);
    int last = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            save_forever(file, last + 1, ready[1]);
        }
        ::close(ready[1]);
        // However busy the machine, the kill comes after a save has finished, at a random
        // point of the saves that follow.
        const bool saved = first_save_done(ready[0]);
        ::close(ready[0]);
        const long us = delay_us(random);
        const timespec pause{0, us * 1000};
        ::nanosleep(&pause, nullptr);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(saved) << "the saving process finished no save in ten seconds";

        if (fs::exists(file)) {
            ::testing::internal::CaptureStderr();
            Settings s(file);
            const std::string err = ::testing::internal::GetCapturedStderr();
            EXPECT_EQ(err, "");
            const int now = common_value(s.values());
            EXPECT_GE(now, last) << "a mix of saves, or an older one";
            if (now >= last) last = now;
        }
        if (fs::exists(backup)) {
            std::ifstream in(backup, std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            Values values;
            std::string error;
            EXPECT_TRUE(Settings::parse(text.str(), values, error)) << error;
            EXPECT_NE(common_value(values), -1);
        }
        if (HasFailure()) break;
    }
    EXPECT_GE(last, rounds) << "every round finishes a save before its kill";
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace nk
