/*
 * Plays clips through the mixer and judges the result from outside. Two tests send the mix to a
 * temporary raw file and measure peaks and bursts in it; the others force a driver failure and
 * inspect the mixer's channel groups. The file grows in real time, so the tests sleep between
 * steps and use its size as a clock for what was heard when. The environment must be set before a
 * device opens, and the samples are read only after the device is gone.
 */
#include "platform/audio/audio.h"
#include "platform/audio/synth.h"
#include "platform/sdl/audio_device.h"
#include "sdl/sdl_env.h"
#include "support/fixture.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

#include <unistd.h>

using namespace nk;
using namespace nk::test;
namespace fs = std::filesystem;

namespace {

// SDL's disk driver writes the mixed output, in real time, to a file.
class DiskOutput {
public:
    // The process id and the counter keep names apart between test processes and within one. Must
    // be constructed before the AudioDevice, which picks its driver from these variables.
    DiskOutput()
        : m_file(fs::temp_directory_path() /
                 ("nagekiri-audio-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++) + ".raw")),
          m_driver("SDL_AUDIODRIVER", "disk"), m_path("SDL_DISKAUDIOFILE", m_file.string()) {}
    ~DiskOutput() {
        // The error_code overload keeps the destructor from throwing when the file cannot be
        // removed.
        std::error_code ec;
        fs::remove(m_file, ec);
    }
    // Bytes written so far: a position in the output.
    std::size_t position() const {
        std::error_code ec;
        const auto size = fs::file_size(m_file, ec);
        // A file that does not exist yet counts as position 0.
        return ec ? 0 : static_cast<std::size_t>(size);
    }
    // Interleaved 16-bit stereo frames; call once the device is closed.
    std::vector<std::int16_t> samples() const {
        std::ifstream in(m_file, std::ios::binary);
        // The extra parentheses make this a vector; without them it would declare a function.
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Two bytes make one sample, so an odd byte at the end is dropped.
        std::vector<std::int16_t> out(bytes.size() / 2);
        std::memcpy(out.data(), bytes.data(), out.size() * 2);
        return out;
    }

private:
    static int& counter() {
        static int n = 0;
        return n;
    }
    // Declared before m_path, whose initializer reads it.
    fs::path m_file;
    ScopedEnv m_driver;
    ScopedEnv m_path;
};

// Largest magnitude of either channel in a byte range cut to the end of the recording. An empty
// range gives 0, the same as silence, so callers that expect 0 first check that the range has a
// length.
int peak(const std::vector<std::int16_t>& s, std::size_t from_byte, std::size_t to_byte) {
    int p = 0;
    for (std::size_t i = from_byte / 2; i < std::min(s.size(), to_byte / 2); ++i) p = std::max(p, std::abs(int(s[i])));
    return p;
}

// Stretches of sound, as [first, last] stereo frames, split by at least `gap` silent frames.
std::vector<std::pair<std::size_t, std::size_t>> bursts(const std::vector<std::int16_t>& s, std::size_t gap) {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    for (std::size_t f = 0; f < s.size() / 2; ++f) {
        // Below 64 on both channels counts as silence. A tone dips under that at its zero
        // crossings too, which is why only a long enough gap ends a burst.
        if (std::abs(int(s[2 * f])) < 64 && std::abs(int(s[2 * f + 1])) < 64) continue;
        // With the last loud frame at 100 and a gap of 2205, a loud frame at 2305 extends the
        // burst and one at 2306 opens a new one.
        if (out.empty() || f - out.back().second > gap)
            out.emplace_back(f, f);
        else
            out.back().second = f;
    }
    return out;
}

void wait_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The length follows the clip's own sample rate. An amplitude of 0.5 peaks near 16384 in 16-bit
// output, well over the 10000 the tests ask for.
SoundClipData sine(double seconds, float amplitude) {
    SoundClipData clip;
    clip.name = "sine";
    clip.samples.resize(static_cast<std::size_t>(seconds * clip.sample_rate));
    for (std::size_t i = 0; i < clip.samples.size(); ++i)
        clip.samples[i] = amplitude * float(std::sin(6.283185307179586 * 441.0 * double(i) / clip.sample_rate));
    return clip;
}

// 176400 bytes: 44100 frames of two channels with two bytes each.
constexpr std::size_t kBytesPerSecond = 44100 * 2 * 2;

}  // namespace

TEST(AudioDeviceTest, GamePlaysReachTheOutputAtTheirVolume) {
    DiskOutput output;
    FixtureContent fixture;
    fixture.file("sounds/tone.json",
                 nlohmann::json{{"length", 0.25}, {"peak_db", -6}, {"layers", {{{"type", "sine"}, {"freq", 441}}}}});
    auto game = TestGame::with_scene(
        fixture, {{"objects", {{{"name", "Src"}, {"components", {{{"type", "SoundSource"}, {"clip", "tone"}}}}}}}});
    {
        auto device = std::make_shared<AudioDevice>();
        ASSERT_EQ(device->driver(), "disk");
        int rate = 0, channels = 0;
        Uint16 format = 0;
        // The burst and byte arithmetic below holds only for this rate, format and channel count,
        // so another spec ends the test here.
        Mix_QuerySpec(&rate, &format, &channels);
        ASSERT_EQ(rate, 44100);
        ASSERT_EQ(format, AUDIO_S16SYS);
        ASSERT_EQ(channels, 2);

        game->engine().audio().set_sink(device);
        auto* src = game->get<SoundSource>("Src");
        src->play();
        // The tone lasts 250 ms, which leaves about 350 ms of silence before the second play: far
        // more than the 50 ms that separate two bursts.
        wait_ms(600);
        src->play_one_shot(Sound{"tone"}, 0.25f);
        wait_ms(600);
        // Detached so that the engine does not keep the device past this block, whose end has to
        // close it before the file is read.
        game->engine().audio().set_sink(nullptr);
    }
    EXPECT_EQ(game->errors(), std::vector<std::string>{});

    const auto s = output.samples();
    // 2205 frames are 50 ms at 44100 Hz.
    const auto found = bursts(s, 2205);
    ASSERT_EQ(found.size(), 2u);
    const double first_seconds = double(found[0].second - found[0].first + 1) / 44100.0;
    EXPECT_NEAR(first_seconds, 0.25, 0.01);
    // A stereo frame is 4 bytes; the + 1 takes in the last frame of the burst.
    const int loud = peak(s, found[0].first * 4, (found[0].second + 1) * 4);
    const int quiet = peak(s, found[1].first * 4, (found[1].second + 1) * 4);
    EXPECT_NEAR(loud, 32767 * 0.501, 32767 * 0.03);  // -6 dB
    // Compared with the first burst rather than with full scale, so this checks the one-shot's
    // 0.25 alone.
    EXPECT_NEAR(double(quiet) / loud, 0.25, 0.02);
}

TEST(AudioDeviceTest, PauseAndMuteSilenceTheOutputAndResumeBringsItBack) {
    DiskOutput output;
    // Only 0.1 s long, so it has to loop to be heard through the waits below.
    const SoundClipData clip = sine(0.1, 0.5f);
    std::size_t paused_from = 0, paused_to = 0, resumed_from = 0, muted_from = 0, muted_to = 0;
    {
        AudioDevice device;
        ASSERT_EQ(device.driver(), "disk");
        device.play(1, clip, 1.0f, true, false);
        wait_ms(250);
        device.set_paused(true);
        device.play(2, clip, 1.0f, true, false);  // starts held
        // Gives sound that was mixed before the pause time to reach the file; measured at once,
        // the paused stretch could begin with it. The waits after resuming and muting do the same.
        wait_ms(150);
        paused_from = output.position();
        wait_ms(300);
        paused_to = output.position();
        device.set_paused(false);
        wait_ms(150);
        resumed_from = output.position();
        wait_ms(200);
        device.set_muted(true);
        wait_ms(150);
        muted_from = output.position();
        wait_ms(200);
        muted_to = output.position();
    }
    const auto s = output.samples();
    // 300 ms should write about 52920 bytes and more than 35280 are required, so the zero peak
    // below cannot come from an empty range.
    ASSERT_GT(paused_to - paused_from, kBytesPerSecond / 5);
    EXPECT_GT(peak(s, 0, paused_from), 10000);
    EXPECT_EQ(peak(s, paused_from, paused_to), 0);
    EXPECT_GT(peak(s, resumed_from, muted_from), 10000);
    // Likewise for the muted stretch: about 35280 bytes expected, more than 17640 required.
    ASSERT_GT(muted_to - muted_from, kBytesPerSecond / 10);
    EXPECT_EQ(peak(s, muted_from, muted_to), 0);
}

TEST(AudioDeviceTest, WithoutADeviceItFallsBackToTheDummyDriverAndSaysSoOnce) {
    {
        ScopedEnv driver("SDL_AUDIODRIVER", "nonexistent");
        AudioDevice device;
        EXPECT_TRUE(device.fell_back());
        EXPECT_EQ(device.driver(), "dummy");
        EXPECT_TRUE(device.needs_samples());
        const SoundClipData clip = sine(0.05, 0.5f);
        // The silent device still has to accept the ordinary calls.
        device.play(1, clip, 1.0f, false, false);
        device.set_paused(true);
        device.stop(1);
    }
    // SDL_GetHint also looks at the environment variable of the same name, so this waits until the
    // ScopedEnv has ended as well.
    EXPECT_EQ(SDL_GetHint(SDL_HINT_AUDIODRIVER), nullptr) << "the override ends with the device";

    // The notice is once per process, so count it in a fresh one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style runs the test program anew, so nothing has been printed yet. The
    // pattern is anchored at both ends: a second notice from the second device would break the
    // match.
    EXPECT_EXIT(
        {
            ::setenv("SDL_AUDIODRIVER", "nonexistent", 1);
            bool ok = true;
            for (int i = 0; i < 2; ++i) {
                AudioDevice device;
                ok = ok && device.fell_back();
            }
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "^audio: no sound device \\([^\n]+\\); playing on silently\n$");
}

TEST(AudioDeviceTest, MusicAndEffectsAreSeparateMixerGroupsSoEffectsNeverCutTheMusic) {
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    AudioDevice device;
    ASSERT_TRUE(device.needs_samples());
    EXPECT_EQ(Mix_GroupCount(AudioDevice::kMusicGroup), AudioDevice::kMusicChannels);
    EXPECT_EQ(Mix_GroupCount(AudioDevice::kEffectsGroup), AudioDevice::kChannels - AudioDevice::kMusicChannels);
    const SoundClipData music = sine(2.0, 0.5f);
    // Long enough that the first effects are still sounding when the last one starts.
    const SoundClipData effect = sine(1.0, 0.5f);
    device.play(1, music, 1.0f, true, true);
    // Far more effects than there are channels: the oldest effects make room, never the music.
    for (VoiceId id = 2; id < 2 + 2 * AudioDevice::kChannels; ++id) device.play(id, effect, 1.0f, false, false);
    // Newest and oldest agree when a single music channel plays. They would also agree at -1 with
    // none playing, which the check on music_channel rules out.
    EXPECT_EQ(Mix_GroupNewer(AudioDevice::kMusicGroup), Mix_GroupOldest(AudioDevice::kMusicGroup));
    const int music_channel = Mix_GroupOldest(AudioDevice::kMusicGroup);
    ASSERT_GE(music_channel, 0);
    EXPECT_TRUE(Mix_Playing(music_channel));
    EXPECT_LT(music_channel, AudioDevice::kMusicChannels);
    EXPECT_EQ(Mix_GroupAvailable(AudioDevice::kEffectsGroup), -1);  // every effects channel busy
    device.stop(1);
}
