/*
 * Plays sounds through SoundSource components and checks which voices the audio system holds, at
 * what volume and for how long. Each test loads a scene made from short generated clips, starts
 * and stops sounds, and steps whole frames of 1/60 s. Two views are compared: the recording sink
 * lists the voices that are sounding now, while the game's "sound" events list the plays that were
 * requested, and the two differ on purpose when sound is paused or muted. The last test swaps in a
 * sink that asks for samples, to check the rendering of clips.
 */
#include "platform/audio/audio.h"
#include "platform/audio/synth.h"
#include "support/fixture.h"
#include "support/test_behaviours.h"

#include <gtest/gtest.h>

using namespace nk;
using namespace nk::test;
using nlohmann::json;
using Names = std::vector<std::string>;

namespace {

// Makes a clip with a single sine layer. "loop" is written only when true, so the plain clips also
// show that the key may be left out.
json tone(double length, bool loop = false) {
    json j = {{"length", length}, {"layers", {{{"type", "sine"}, {"freq", 440}}}}};
    if (loop) j["loop"] = true;
    return j;
}

// The fields go into the SoundSource component, while active belongs to the object, so a scene can
// begin with a silent source.
json source(const std::string& name, json fields = json::object(), bool active = true) {
    json c = {{"type", "SoundSource"}};
    c.update(fields);
    return {{"name", name}, {"active", active}, {"components", {c}}};
}

// A sink that wants samples, like the device, to check what the render path hands over.
class SampleSink final : public AudioSink {
public:
    struct Played {
        std::string clip;
        std::size_t samples = 0;
        int rate = 0;
    };
    std::vector<Played> played;

    // Answering true makes the audio system hand over clips with their samples filled in.
    bool needs_samples() const override { return true; }
    // Notes only the name, sample count and rate, which are all the test compares, so it need not
    // hold on to the clip after the call.
    void play(VoiceId, const SoundClipData& clip, float, bool, bool) override {
        played.push_back({clip.name, clip.samples.size(), clip.sample_rate});
    }
    void stop(VoiceId) override {}
    void ended(VoiceId) override {}
    void set_volume(VoiceId, float) override {}
    void set_voice_paused(VoiceId, bool) override {}
    void set_paused(bool) override {}
};

// Holds the clips and the scene loader that the audio tests share.
class AudioTest : public ::testing::Test {
protected:
    // The lengths are whole numbers of frames: "long" is 60, "short" is 12 and "music" is 30 and
    // loops. The frame counts in the tests are worked out from these.
    AudioTest() {
        fixture.file("sounds/long.json", tone(1.0));
        fixture.file("sounds/short.json", tone(0.2));
        fixture.file("sounds/music.json", tone(0.5, true));
    }
    std::unique_ptr<TestGame> scene(json objects) {
        auto game = TestGame::with_scene(fixture, {{"objects", objects}});
        EXPECT_EQ(fixture.errors(), Names{});
        return game;
    }
    // Reads the engine's own recording sink, which can still be looked at after another sink has
    // been put in its place.
    static RecordingSink& sink(TestGame& game) { return game.engine().audio().recorder(); }
    FixtureContent fixture;
};

}  // namespace

TEST_F(AudioTest, PlayRestartsItsOwnClipWhileOneShotsOverlap) {
    auto game = scene({source("Src", {{"clip", "long"}})});
    auto* s = game->get<SoundSource>("Src");
    s->play();
    s->play_one_shot(Sound{"short"});
    game->frames(3);
    s->play_one_shot(Sound{"short"});
    s->play();
    // Voices are listed oldest first. The second play() cut the first "long" and added a new one
    // at the end, while both one-shots went on.
    EXPECT_EQ(sink(*game).clips(), (Names{"short", "short", "long"}));
    EXPECT_EQ(sink(*game).stops(), 1);
    EXPECT_EQ(game->sounds(), (Names{"long", "short", "short", "long"}));

    // The first one-shot is 0.05 s further on than the second.
    game->frames(9);
    // 3 + 9 = 12 frames, the full 0.2 s of the first one-shot; the second has had 9 and needs 3
    // more.
    EXPECT_EQ(sink(*game).clips(), (Names{"short", "long"}));
    game->frames(3);
    EXPECT_EQ(sink(*game).clips(), (Names{"long"}));
    EXPECT_TRUE(s->is_playing());
    // The restarted "long" has run 9 + 3 frames, and 48 more make up its 60.
    game->frames(48);
    EXPECT_FALSE(s->is_playing());
    EXPECT_TRUE(sink(*game).voices().empty());
    EXPECT_EQ(sink(*game).stops(), 1) << "clips that ran out are not cut";
}

TEST_F(AudioTest, LengthsRunInRealTimeAndLoopsUntilStopped) {
    auto game = scene({source("Src", {{"clip", "music"}, {"loop", true}}), source("Fx")});
    auto* music = game->get<SoundSource>("Src");
    auto* fx = game->get<SoundSource>("Fx");
    // Stops game time, so the lengths below can only come from real time.
    game->engine().clock().set_time_scale(0.0f);
    music->play();
    fx->play_one_shot(Sound{"short"});
    // 11 frames are about 0.183 s, just short of 0.2 s; the twelfth ends the clip.
    game->frames(11);
    EXPECT_TRUE(fx->is_playing());
    game->frames(1);
    EXPECT_FALSE(fx->is_playing()) << "0.2 s of real time, whatever the time scale";
    // Two seconds are four times the length of "music", so only its loop can keep the voice alive.
    game->frames(120);
    ASSERT_EQ(sink(*game).voices().size(), 1u);
    EXPECT_TRUE(sink(*game).voices()[0].loop);
    music->stop();
    EXPECT_FALSE(music->is_playing());
    EXPECT_TRUE(sink(*game).voices().empty());
}

TEST_F(AudioTest, ASoundStartedInAFrameAgesFromTheNextOne) {
    // The probe switches the source on in its start, early in the first frame; that frame's
    // real time passed before the sound began.
    auto game =
        scene({{{"name", "Switch"}, {"components", {{{"type", "Probe"}, {"label", "p"}, {"activate_on_start", "fx"}}}}},
               {{"id", "fx"},
                {"name", "Fx"},
                {"active", false},
                {"components", {{{"type", "SoundSource"}, {"clip", "short"}, {"play_on_awake", true}}}}}});
    auto* fx = game->get<SoundSource>("Fx");
    // If the first frame counted, 12 frames would use up the 0.2 s. It does not, so the sound has
    // aged 11 frames here and ends with the next one.
    game->frames(12);
    EXPECT_TRUE(fx->is_playing());
    game->frames(1);
    EXPECT_FALSE(fx->is_playing());
}

TEST_F(AudioTest, PlayOnAwakePlaysEachTimeTheObjectIsShown) {
    auto game = scene({{{"name", "Holder"},
                        {"active", false},
                        {"children", {source("Fallen", {{"clip", "short"}, {"play_on_awake", true}})}}},
                       source("Quiet", {{"clip", "short"}})});
    EXPECT_EQ(game->sounds(), Names{});
    Object* holder = game->find("Holder");
    // The source's own object is marked active and only its parent is off, so showing the parent
    // is enough to start the sound.
    holder->set_active(true);
    EXPECT_EQ(game->sounds(), Names{"short"});
    EXPECT_EQ(game->recorder().of_kind("sound")[0]->data["object"], "Fallen");

    holder->set_active(false);
    EXPECT_TRUE(sink(*game).voices().empty()) << "switching off stops its sounds";
    game->get<SoundSource>("Fallen")->play();
    EXPECT_EQ(game->sounds(), Names{"short"}) << "a source that is off does not play";
    holder->set_active(true);
    EXPECT_EQ(game->sounds(), (Names{"short", "short"}));
}

TEST_F(AudioTest, SwitchingOffStopsOneShotsButDestroyingLetsThemRingOut) {
    auto game = scene({source("Fruit", {{"clip", "long"}}), source("Lamp", {{"clip", "long"}})});
    for (const char* name : {"Fruit", "Lamp"}) {
        auto* s = game->get<SoundSource>(name);
        s->volume = 0.5f;
        s->play();
        // The scale passed here multiplies the source's volume: 0.5 * 0.5 = 0.25.
        s->play_one_shot(Sound{"short"}, 0.5f);
    }
    game->find("Lamp")->set_active(false);
    // Both sources had a clip and a one-shot playing. Of the four voices only Fruit's one-shot may
    // remain: destroying cuts the source's own clip, switching off cuts both.
    game->engine().destroy(game->find("Fruit"));
    game->frames(1);
    ASSERT_EQ(sink(*game).voices().size(), 1u);
    EXPECT_EQ(sink(*game).voices()[0].clip, "short");
    EXPECT_FLOAT_EQ(sink(*game).voices()[0].volume, 0.25f) << "it keeps its level";
    game->engine().audio().set_master_volume(0.5f);
    // A voice whose source is gone still follows the master volume: 0.25 * 0.5 = 0.125.
    EXPECT_FLOAT_EQ(sink(*game).voices()[0].volume, 0.125f);
    // With the frame before, these make the 12 of "short", after which the voice must be released
    // although no source is left to do it.
    game->frames(11);
    EXPECT_TRUE(sink(*game).voices().empty());
    EXPECT_EQ(game->engine().audio().voice_count(), 0u);
}

TEST_F(AudioTest, GlobalPauseHoldsVoicesAndKeepsOnlyLoopsStartedDuringIt) {
    auto game = scene({source("Music", {{"clip", "music"}, {"loop", true}}), source("Fx", {{"clip", "short"}})});
    auto& audio = game->engine().audio();
    auto* fx = game->get<SoundSource>("Fx");
    fx->play();
    // Uses 0.1 s of the 0.2 s clip. The other half must still be there after the pause, however
    // long that lasts.
    game->frames(6);
    audio.set_paused(true);
    EXPECT_TRUE(sink(*game).paused());
    game->frames(120);
    EXPECT_TRUE(fx->is_playing()) << "held, not aged";

    game->get<SoundSource>("Music")->play();
    fx->play_one_shot(Sound{"long"});
    EXPECT_EQ(game->sounds(), (Names{"short", "music", "long"})) << "plays are still reported";
    // "long" is missing: a one-shot asked for during the pause is reported but gets no voice, so a
    // pile of old effects does not sound on resuming. The loop is kept.
    EXPECT_EQ(sink(*game).clips(), (Names{"short", "music"}));

    audio.set_paused(false);
    EXPECT_FALSE(sink(*game).paused());
    // Five frames bring "short" to 11 of its 12, and the sixth ends it.
    game->frames(5);
    EXPECT_TRUE(fx->is_playing());
    game->frames(1);
    EXPECT_FALSE(fx->is_playing());
    EXPECT_EQ(sink(*game).clips(), Names{"music"});
}

TEST_F(AudioTest, SourcePauseHoldsItsVoicesAndPlayResumes) {
    auto game = scene({source("Src", {{"clip", "short"}})});
    auto* s = game->get<SoundSource>("Src");
    s->play();
    s->pause();
    s->play_one_shot(Sound{"short"});
    // A full second is far longer than the 0.2 s clips, so both voices can only remain because
    // they are held. The one-shot began after the pause and is held as well.
    game->frames(60);
    ASSERT_EQ(sink(*game).voices().size(), 2u);
    EXPECT_TRUE(sink(*game).voices()[0].paused && sink(*game).voices()[1].paused);
    s->play();
    EXPECT_FALSE(s->paused());
    ASSERT_EQ(sink(*game).voices().size(), 2u) << "the old clip is cut, the one-shot resumes";
    EXPECT_FALSE(sink(*game).voices()[0].paused || sink(*game).voices()[1].paused);
}

TEST_F(AudioTest, VolumeScaleMasterAndMuteMultiply) {
    auto game = scene({source("Src", {{"clip", "long"}, {"volume", 0.5}})});
    auto* s = game->get<SoundSource>("Src");
    auto& audio = game->engine().audio();
    s->play();
    s->play_one_shot(Sound{"short"}, 0.5f);
    auto volumes = [&] {
        std::vector<float> v;
        for (const auto& h : sink(*game).voices()) v.push_back(h.volume);
        return v;
    };
    // Exact comparison works because the factors are powers of two, which floats hold and multiply
    // without rounding.
    EXPECT_EQ(volumes(), (std::vector<float>{0.5f, 0.25f}));
    audio.set_master_volume(0.5f);
    EXPECT_EQ(volumes(), (std::vector<float>{0.25f, 0.125f}));
    s->volume = 2.0f;  // set directly, as scene code does; clamped to 1
    game->frames(1);
    EXPECT_EQ(volumes(), (std::vector<float>{0.5f, 0.25f}));
    s->set_mute(true);
    // set_mute acts at once, whereas the volume field written directly above took effect with the
    // next frame.
    EXPECT_EQ(volumes(), (std::vector<float>{0.0f, 0.0f}));
    s->play_one_shot(Sound{"short"});
    EXPECT_EQ(game->sounds().size(), 3u) << "a muted source still reports its plays";
}

TEST_F(AudioTest, EventsNameSourceAndClipInOrder) {
    auto game = scene({source("A", {{"clip", "long"}}), source("B", {{"clip", "short"}}), source("Empty")});
    game->get<SoundSource>("B")->play();
    game->get<SoundSource>("A")->play_one_shot(Sound{"music"});
    game->get<SoundSource>("Empty")->play();  // no clip: silent and not reported
    game->get<SoundSource>("A")->play();
    std::vector<std::pair<std::string, std::string>> got;
    for (const GameEvent* e : game->recorder().of_kind("sound")) got.emplace_back(e->data["object"], e->data["clip"]);
    // B comes first because it played first, though A stands first in the scene. A's first entry
    // names the one-shot's clip and not the clip set on A.
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{{"B", "short"}, {"A", "music"}, {"A", "long"}}));
}

TEST_F(AudioTest, UnreadableClipsAreReportedOnceAndStaySilent) {
    // Each case pairs a file's content with the part of the message after the file name. They
    // cover a missing value, a wrong type, a value out of range, a fraction where a whole number
    // is needed, and a file that is not an object.
    const std::vector<std::pair<json, std::string>> cases = {
        {json{{"layers", json::array()}}, "length: missing, expected a number from 0.01 to 60"},
        {json{{"length", "long"}}, "length: expected a number from 0.01 to 60, got \"long\""},
        {json{{"length", 90}}, "length: expected a number from 0.01 to 60, got 90"},
        {json{{"length", 1}, {"sample_rate", 44100.5}},
         "sample_rate: expected a whole number from 8000 to 96000, got 44100.5"},
        {json{{"length", 1}, {"loop", "yes"}}, "loop: expected true or false, got \"yes\""},
        {json::array({1}), "top level: expected an object, got [1]"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        fixture.file("sounds/bad" + std::to_string(i) + ".json", cases[i].first);
    // The text breaks off after the key, so it fails in the JSON parser before any field can be
    // checked.
    fixture.file("sounds/broken.json", "{\"length\": ");
    auto game = scene({source("Src")});
    auto* s = game->get<SoundSource>("Src");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].second);
        const std::string name = "bad" + std::to_string(i);
        s->play_one_shot(Sound{name});
        // The second play must add no error; the total below equals the number of cases only if a
        // failed clip is remembered.
        s->play_one_shot(Sound{name});
        ASSERT_FALSE(game->errors().empty());
        EXPECT_EQ(game->errors().back(), "content/sounds/" + name + ".json: " + cases[i].second);
    }
    EXPECT_EQ(game->errors().size(), cases.size()) << "each problem once";
    s->play_one_shot(Sound{"broken"});
    // rfind with position 0 tests whether the message begins with this text. The column and the
    // parser's own wording are left open.
    EXPECT_EQ(game->errors().back().rfind("content/sounds/broken.json:1:", 0), 0u) << game->errors().back();
    s->set_clip(Sound{"nowhere"});
    s->play();
    // A name with no file is reported with the object that asked for it, as there is no file to
    // point to.
    EXPECT_EQ(game->errors().back(), "object \"Src\": SoundSource: no sound \"nowhere\" in content/sounds");
    // None of these plays counts as a sound: a clip that cannot be read gives neither an event nor
    // a voice.
    EXPECT_EQ(game->sounds(), Names{});
    EXPECT_TRUE(sink(*game).voices().empty());
}

TEST_F(AudioTest, ASinkThatWantsSamplesGetsRenderedClipsAndTheLoopsInPlay) {
    // Sets its own low rate, so the sample count below shows that the file's rate is used: 0.1 s *
    // 8000 = 800.
    fixture.file("sounds/low.json", json{{"length", 0.1}, {"sample_rate", 8000}, {"layers", {{{"type", "noise"}}}}});
    auto game = scene({source("Music", {{"clip", "music"}, {"loop", true}}), source("Fx")});
    game->get<SoundSource>("Music")->play();
    game->get<SoundSource>("Fx")->play_one_shot(Sound{"short"});
    auto device = std::make_shared<SampleSink>();
    // Changing sinks in mid-play starts the running loop again on the new sink, while the one-shot
    // "short" is dropped.
    game->engine().audio().set_sink(device);
    EXPECT_TRUE(sink(*game).voices().empty()) << "the old sink lets go";
    ASSERT_EQ(device->played.size(), 1u) << "only the loop moves over";
    EXPECT_EQ(device->played[0].clip, "music");
    // 0.5 s at 44100 samples a second. The file gives no rate, so this also fixes the default.
    EXPECT_EQ(device->played[0].samples, 22050u);

    game->get<SoundSource>("Fx")->play_one_shot(Sound{"low"});
    ASSERT_EQ(device->played.size(), 2u);
    EXPECT_EQ(device->played[1].samples, 800u);
    EXPECT_EQ(device->played[1].rate, 8000);
    EXPECT_EQ(game->errors(), Names{});
}
