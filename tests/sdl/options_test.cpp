/*
 * Parses argument lists into ProgramOptions and checks the values, the defaults and the exact
 * wording of each error. No window or game is started.
 */
#include "platform/sdl/options.h"

#include <gtest/gtest.h>

using namespace nk;

// Gives the options together in one list, so it also shows that they do not disturb one another.
// The scene name holds a space yet is a single argument, and the seed is the largest 64-bit
// unsigned number, which a signed or floating type could not carry.
TEST(ProgramOptionsTest, ReadsEveryOption) {
    ProgramOptions o;
    std::string error;
    ASSERT_TRUE(
        parse_program_options({"--fullscreen", "--size", "800x600", "--mute", "--data-dir", "/tmp/nk", "--scene",
                               "Armor Shop", "--seed", "18446744073709551615", "--screenshot", "a.png", "--frames",
                               "30", "--script", "s.json", "--check", "--renderer", "software"},
                              o, error))
        << error;
    EXPECT_TRUE(o.fullscreen);
    EXPECT_TRUE(o.mute);
    EXPECT_TRUE(o.check);
    EXPECT_EQ(o.width, 800);
    EXPECT_EQ(o.height, 600);
    EXPECT_EQ(o.data_dir, std::filesystem::path("/tmp/nk"));
    EXPECT_EQ(o.scene, "Armor Shop");
    EXPECT_EQ(o.seed, 18446744073709551615ULL);
    EXPECT_EQ(o.screenshot, std::filesystem::path("a.png"));
    EXPECT_EQ(o.frames, 30);
    EXPECT_EQ(o.script, std::filesystem::path("s.json"));
    EXPECT_EQ(o.renderer, "software");

    // A fresh object and no arguments: what remains are the defaults, and an empty list is no
    // error.
    ProgramOptions plain;
    ASSERT_TRUE(parse_program_options({}, plain, error));
    EXPECT_EQ(plain.width, 1280);
    EXPECT_EQ(plain.height, 720);
    EXPECT_EQ(plain.renderer, "auto");
    EXPECT_FALSE(plain.fullscreen || plain.mute || plain.data_dir || plain.scene || plain.seed || plain.screenshot);
}

TEST(ProgramOptionsTest, BadOptionsSayWhatWasExpected) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    // An empty value counts as a missing one. Sizes fail for a missing half, for being under 64
    // and for a sign. Seeds must be digits to the end and must not wrap: one past the maximum is
    // refused rather than becoming 0. The case of zero frames comes with a screenshot, so that the
    // range is what fails and not the rule that the two go together.
    const Case cases[] = {
        {{"--bogus"}, "unknown option \"--bogus\""},
        {{"fullscreen"}, "unknown option \"fullscreen\""},
        {{"--size"}, "--size: expected a value"},
        {{"--size", ""}, "--size: expected a value"},
        {{"--size", "1280"}, "--size: expected WIDTHxHEIGHT such as 1280x720 (64 to 16384 each), got \"1280\""},
        {{"--size", "1280x"}, "--size: expected WIDTHxHEIGHT such as 1280x720 (64 to 16384 each), got \"1280x\""},
        {{"--size", "10x10"}, "--size: expected WIDTHxHEIGHT such as 1280x720 (64 to 16384 each), got \"10x10\""},
        {{"--size", "-800x600"}, "--size: expected WIDTHxHEIGHT such as 1280x720 (64 to 16384 each), got \"-800x600\""},
        {{"--seed", "-1"}, "--seed: expected a whole number from 0 to 18446744073709551615, got \"-1\""},
        {{"--seed", "12abc"}, "--seed: expected a whole number from 0 to 18446744073709551615, got \"12abc\""},
        {{"--seed", "18446744073709551616"},
         "--seed: expected a whole number from 0 to 18446744073709551615, got \"18446744073709551616\""},
        {{"--screenshot", "a.png", "--frames", "0"},
         "--frames: expected a number of frames from 1 to 1000000, got \"0\""},
        {{"--frames", "10"}, "--frames: only with --screenshot FILE"},
        {{"--scene"}, "--scene: expected a value"},
        {{"--data-dir"}, "--data-dir: expected a value"},
        {{"--script"}, "--script: expected a value"},
        {{"--renderer", "opengl"}, "--renderer: expected auto, software or accelerated, got \"opengl\""},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so no value or message carries over from the one before.
        ProgramOptions o;
        std::string error;
        EXPECT_FALSE(parse_program_options(c.args, o, error)) << c.args[0];
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
    }
}
