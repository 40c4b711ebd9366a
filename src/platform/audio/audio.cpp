/*
 * Keeps a list of voices, one for each sound under way, and mirrors it to a sink. A source's calls
 * go to AudioSystem, which finds the clip, adds a voice and hands its id, data and level to the
 * sink; later changes reach the sink by that id. advance() drops voices that have run their
 * length, so is_playing() is answered from the list without asking the sink. Voices point to their
 * source without owning it, so release() must run before a source is freed.
 */
#include "platform/audio/audio.h"

#include "platform/audio/clip_catalog.h"
#include "platform/content.h"
#include "platform/engine.h"
#include "platform/engine_internal.h"
#include "platform/register.h"

#include <algorithm>
#include <atomic>

namespace nk {

namespace {

VoiceId next_voice_id() {
    // Starts at 1, apart from the 0 of a default Voice, and is shared by all audio systems.
    static std::atomic<VoiceId> next{1};
    return next++;
}

float unit(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace

// ---- SoundSource ----

void SoundSource::play() {
    if (!live()) return;
    // Must come first: AudioSystem::play() copies the paused flag into the new voice, which would
    // otherwise start held.
    unpause();
    engine().audio().play(*this, clip, 1.0f, true);
}

void SoundSource::stop() { engine().audio().stop(*this, true); }

void SoundSource::play_one_shot(const Sound& sound, float volume_scale) {
    if (!live()) return;
    engine().audio().play(*this, sound, volume_scale, false);
}

void SoundSource::set_volume(float v) {
    volume = v;
    engine().audio().refresh(*this);
}

void SoundSource::set_mute(bool on) {
    mute = on;
    engine().audio().refresh(*this);
}

bool SoundSource::is_playing() const { return engine().audio().is_playing(*this); }

void SoundSource::pause() {
    if (m_paused) return;
    m_paused = true;
    engine().audio().refresh(*this);
}

void SoundSource::unpause() {
    if (!m_paused) return;
    m_paused = false;
    engine().audio().refresh(*this);
}

void SoundSource::on_enable() {
    if (play_on_awake && live()) play();
}

void SoundSource::on_disable() {
    // Tells destruction from a plain switch-off, which cuts the one-shots as well.
    if (pending_destroy() || object().pending_destroy())
        engine().audio().release(*this);
    else
        engine().audio().stop(*this, true);
}

// If on_disable() has already released the source, no voice points to it any more and this changes
// nothing.
void SoundSource::on_destroy() { engine().audio().release(*this); }

void SoundSource::describe(Describer<SoundSource>& d) {
    d.field("clip", &SoundSource::clip)
        .field("volume", &SoundSource::volume)
        .field("loop", &SoundSource::loop)
        .field("play_on_awake", &SoundSource::play_on_awake)
        .field("mute", &SoundSource::mute);
}

// ---- AudioSystem ----

AudioSystem::AudioSystem(Engine& engine)
    : m_engine(engine), m_catalog(ClipCatalog::for_root(engine.content().root())),
      m_recorder(std::make_shared<RecordingSink>()), m_sink(m_recorder) {}

AudioSystem::~AudioSystem() {
    // The sink is shared and may live longer than this system.
    for (const Voice& v : m_voices) m_sink->stop(v.id);
}

void AudioSystem::advance(float dt) {
    // Scene code may set a source's volume or mute field directly.
    for (Voice& v : m_voices)
        if (v.owner) send_volume(v);
    // Levels are sent even while paused; only the ageing of voices stops.
    if (m_paused) return;
    const long long frame = m_engine.clock().frame();
    std::erase_if(m_voices, [&](Voice& v) {
        if (v.loop || v.held || v.frame == frame) return false;
        v.left -= dt;
        // The margin absorbs rounding from repeated subtraction, which could otherwise keep a
        // finished voice for one more frame.
        if (v.left > 1e-9) return false;
        m_sink->ended(v.id);
        return true;
    });
}

void AudioSystem::set_paused(bool paused) {
    if (paused == m_paused) return;
    m_paused = paused;
    m_sink->set_paused(paused);
}

void AudioSystem::set_master_volume(float volume) {
    m_master = unit(volume);
    for (Voice& v : m_voices) send_volume(v);
}

void AudioSystem::set_group_volumes(float music, float effects) {
    m_music = unit(music);
    m_effects = unit(effects);
    for (Voice& v : m_voices) send_volume(v);
}

void AudioSystem::set_sink(std::shared_ptr<AudioSink> sink) {
    if (!sink) sink = m_recorder;
    // Null has become the recorder by now, so passing null while the recorder is in use changes
    // nothing.
    if (sink == m_sink) return;
    for (const Voice& v : m_voices) {
        if (v.loop)
            m_sink->stop(v.id);
        else
            m_sink->ended(v.id);
    }
    m_sink = std::move(sink);
    // Passed on before the loops restart, so the new sink knows of a global pause when they
    // arrive.
    m_sink->set_paused(m_paused);
    if (m_sink->needs_samples()) {
        // Render everything now, at start-up, not in the middle of the first frame that plays.
        std::vector<std::string> errors;
        m_catalog->samples("", errors);
        for (const std::string& line : errors) report_once(line);
    }
    for (Voice& v : m_voices) {
        // Other voices stay in the list and age there, but are not played on the new sink.
        if (!v.loop) continue;
        std::string error;
        const ClipInfo* info = m_catalog->info(v.clip, error);
        const SoundClipData* data = info ? data_for(*info) : nullptr;
        if (!data) continue;
        m_sink->play(v.id, *data, volume_of(v), true, v.music);
        if (v.held) m_sink->set_voice_paused(v.id, true);
    }
}

void AudioSystem::play(SoundSource& source, const Sound& sound, float scale, bool main) {
    if (sound.name.empty()) return;
    const ClipInfo* info = find_clip(source, sound.name);
    if (!info) return;
    // Comes after the lookup, so an unknown clip name leaves the current clip playing.
    if (main) stop(source, false);
    m_engine.listener().sound_played(source.object(), sound.name);
    const bool loop = main && source.loop;
    if (m_paused && !loop) return;

    Voice v;
    v.id = next_voice_id();
    v.owner = &source;
    v.clip = sound.name;
    v.scale = std::max(0.0f, scale);
    v.main = main;
    v.music = source.music;
    v.loop = loop;
    v.held = source.paused();
    v.left = info->seconds;
    v.frame = m_engine.clock().frame();
    v.volume = volume_of(v);
    if (const SoundClipData* data = data_for(*info)) {
        m_sink->play(v.id, *data, v.volume, loop, v.music);
        if (v.held) m_sink->set_voice_paused(v.id, true);
    }
    // Kept even when there is no data to play, so the sound still counts as playing for its
    // length.
    m_voices.push_back(std::move(v));
}

void AudioSystem::stop(SoundSource& source, bool one_shots) {
    std::erase_if(m_voices, [&](const Voice& v) {
        // With one_shots false only the source's own clip is stopped, as when play() restarts it.
        if (v.owner != &source || !(v.main || one_shots)) return false;
        m_sink->stop(v.id);
        return true;
    });
}

void AudioSystem::release(SoundSource& source) {
    std::erase_if(m_voices, [&](Voice& v) {
        if (v.owner != &source) return false;
        // A held one-shot would never be let go again.
        if (v.main || v.held) {
            m_sink->stop(v.id);
            return true;
        }
        // It keeps the level it had; the master volume still applies.
        v.scale *= source.mute ? 0.0f : unit(source.volume);
        // volume_of() counts a missing owner as 1, so the source's level had to go into the scale
        // first: scale 0.5 at volume 0.8 becomes 0.4 and the loudness does not jump.
        v.owner = nullptr;
        send_volume(v);
        return false;
    });
}

void AudioSystem::refresh(SoundSource& source) {
    for (Voice& v : m_voices) {
        if (v.owner != &source) continue;
        if (v.held != source.paused()) {
            v.held = source.paused();
            m_sink->set_voice_paused(v.id, v.held);
        }
        send_volume(v);
    }
}

bool AudioSystem::is_playing(const SoundSource& source) const {
    // One-shots left behind by a released source have no owner and count for no source.
    return std::any_of(m_voices.begin(), m_voices.end(), [&](const Voice& v) { return v.owner == &source; });
}

const ClipInfo* AudioSystem::find_clip(const SoundSource& source, const std::string& name) {
    if (!m_engine.content().has_sound(name)) {
        report_once("object \"" + source.object().name + "\": SoundSource: no sound \"" + name +
                    "\" in content/sounds");
        return nullptr;
    }
    std::string error;
    const ClipInfo* info = m_catalog->info(name, error);
    if (!info) report_once(error);
    return info;
}

const SoundClipData* AudioSystem::data_for(const ClipInfo& info) {
    // The header is enough for such a sink, so the catalog is not asked for samples.
    if (!m_sink->needs_samples()) return &info.header;
    std::vector<std::string> errors;
    const SoundClipData* data = m_catalog->samples(info.header.name, errors);
    for (const std::string& line : errors) report_once(line);
    return data;
}

float AudioSystem::volume_of(const Voice& v) const {
    const float source = v.owner ? (v.owner->mute ? 0.0f : unit(v.owner->volume)) : 1.0f;
    // A scale may be above 1, so the product is limited too: volume 0.5 at scale 3 gives 1, not
    // 1.5, with the other levels at 1.
    return unit(source * v.scale * m_master * (v.music ? m_music : m_effects));
}

void AudioSystem::send_volume(Voice& v) {
    const float now = volume_of(v);
    // advance() comes here every frame for each owned voice, so the sink hears only of real
    // changes.
    if (now == v.volume) return;
    v.volume = now;
    m_sink->set_volume(v.id, now);
}

void AudioSystem::report_once(const std::string& line) {
    // insert() tells whether the line is new, so a problem met on every play is reported once per
    // audio system.
    if (m_reported.insert(line).second) EngineInternal::report(m_engine, line);
}

void register_audio(Registry& registry) { registry.add<SoundSource>("SoundSource", true); }

}  // namespace nk
