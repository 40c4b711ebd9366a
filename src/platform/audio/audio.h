#pragma once

#include "platform/audio/sink.h"
#include "platform/component.h"
#include "platform/describe.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace nk {

class ClipCatalog;
class Engine;
struct ClipInfo;

// Plays clips on its object. `play()` restarts the source's own clip; one-shots overlap it
// and each other. Every play and one-shot is reported to the engine's listener, also while
// the game's audio is paused or the source is muted.
//
// Switching the object off stops all of its sounds. Destroying it stops its own clip but lets
// one-shots ring out, so a cut fruit that vanishes in the same frame is still heard.
class SoundSource : public Component {
public:
    Sound clip;
    float volume = 1.0f;  // 0..1; applies at once to what is playing, one-shots too
    bool loop = false;  // the source's own clip starts over at its end; one-shots never loop
    bool play_on_awake = false;  // play() whenever the object is shown (each time it is switched on)
    bool mute = false;  // plays on in silence
    // Music plays under the player's music volume, everything else under the effects
    // volume. Set by code (the music's owner), not by scenes.
    bool music = false;

    // Starts `clip` from its beginning, cutting the source's own clip if it is still
    // playing; one-shots go on. Resumes a paused source. Nothing happens while the
    // source's object is off, or with no clip.
    void play();
    void stop();  // all of this source's sounds
    // Plays `sound` once at volume * volume_scale, leaving whatever the source plays alone.
    void play_one_shot(const Sound& sound, float volume_scale = 1.0f);
    // For the next play(); what plays now goes on.
    void set_clip(const Sound& sound) { clip = sound; }
    void set_volume(float v);
    void set_mute(bool on);
    // True while any of its sounds is under way, held ones included: a looping clip until
    // stopped, others until their length in real time has passed.
    bool is_playing() const;
    // Holds and resumes this source's sounds; a play() resumes.
    void pause();
    void unpause();
    bool paused() const { return m_paused; }

    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;
    bool wants_updates() const override { return false; }
    static void describe(Describer<SoundSource>& d);

private:
    bool m_paused = false;
};

// Sound sources' voices, the global pause and the master volume, played through a sink:
// a recorder by default (headless), the sound device in the window.
class AudioSystem {
public:
    explicit AudioSystem(Engine& engine);
    ~AudioSystem();
    // Ends the voices whose length has passed; `dt` is real time, so time scale and slow
    // motion do not stretch sounds.
    void advance(float dt);

    // While paused, sounding voices are held and resume where they were. Plays go on being
    // reported, but only looping ones are kept (they sound from the unpause): a burst of
    // stale effects at the unpause would be worse than missing them.
    void set_paused(bool paused);
    bool paused() const { return m_paused; }
    void set_master_volume(float volume);
    float master_volume() const { return m_master; }
    // The player's two volumes, 0..1, under the master volume and the global pause.
    void set_group_volumes(float music, float effects);

    // Null goes back to the built-in recorder. Looping voices restart on the new sink; the
    // others are left to the old one's end.
    void set_sink(std::shared_ptr<AudioSink> sink);
    AudioSink& sink() { return *m_sink; }
    // The built-in headless sink (it holds nothing once another sink is set).
    RecordingSink& recorder() { return *m_recorder; }
    std::size_t voice_count() const { return m_voices.size(); }

    // Source side.
    void play(SoundSource& source, const Sound& sound, float scale, bool main);
    void stop(SoundSource& source, bool one_shots);
    // The source is going away: its own clip stops, its one-shots play on by themselves.
    void release(SoundSource& source);
    void refresh(SoundSource& source);  // volume, mute or pause changed
    bool is_playing(const SoundSource& source) const;

private:
    struct Voice {
        VoiceId id = 0;
        SoundSource* owner = nullptr;  // null once its source went away
        std::string clip;
        float scale = 1.0f;  // the one-shot's scale; once orphaned, times its source's last level
        float volume = 0.0f;  // as last sent to the sink
        bool main = false;  // the source's own clip, not a one-shot
        bool music = false;  // under the music volume, else the effects volume
        bool loop = false;
        bool held = false;  // by its source
        double left = 0.0;  // seconds still to play (not for loops)
        long long frame = 0;  // started in this frame: does not age in it
    };

    const ClipInfo* find_clip(const SoundSource& source, const std::string& name);
    const SoundClipData* data_for(const ClipInfo& info);
    float volume_of(const Voice& voice) const;
    void send_volume(Voice& voice);
    void report_once(const std::string& line);

    Engine& m_engine;
    std::shared_ptr<ClipCatalog> m_catalog;
    std::shared_ptr<RecordingSink> m_recorder;
    std::shared_ptr<AudioSink> m_sink;
    std::vector<Voice> m_voices;
    std::set<std::string, std::less<>> m_reported;
    float m_master = 1.0f;
    float m_music = 1.0f;
    float m_effects = 1.0f;
    bool m_paused = false;
};

}  // namespace nk
