/*
 * Keeps a list of voices that play() appends to and stop() and ended() remove from; nothing
 * expires by itself. Calls for an unknown voice change nothing.
 */
#include "platform/audio/sink.h"

#include "platform/audio/synth.h"

#include <algorithm>

namespace nk {

void RecordingSink::play(VoiceId voice, const SoundClipData& clip, float volume, bool loop, bool music) {
    m_voices.push_back(Held{voice, clip.name, volume, loop, false, music});
}

void RecordingSink::stop(VoiceId voice) {
    const auto before = m_voices.size();
    std::erase_if(m_voices, [voice](const Held& h) { return h.id == voice; });
    // Stopping a voice that has already ended removes nothing and so is not counted.
    if (m_voices.size() != before) ++m_stops;
}

void RecordingSink::ended(VoiceId voice) {
    std::erase_if(m_voices, [voice](const Held& h) { return h.id == voice; });
}

void RecordingSink::set_volume(VoiceId voice, float volume) {
    if (Held* h = held(voice)) h->volume = volume;
}

void RecordingSink::set_voice_paused(VoiceId voice, bool paused) {
    if (Held* h = held(voice)) h->paused = paused;
}

std::vector<std::string> RecordingSink::clips() const {
    std::vector<std::string> out;
    out.reserve(m_voices.size());
    for (const Held& h : m_voices) out.push_back(h.clip);
    return out;
}

// The pointer leads into the vector, so use it before the next play(), stop() or ended().
const RecordingSink::Held* RecordingSink::find(VoiceId voice) const {
    auto it = std::find_if(m_voices.begin(), m_voices.end(), [voice](const Held& h) { return h.id == voice; });
    return it == m_voices.end() ? nullptr : &*it;
}

RecordingSink::Held* RecordingSink::held(VoiceId voice) {
    // Dropping const is valid because held() is itself non-const, so the voices are modifiable
    // here.
    return const_cast<Held*>(static_cast<const RecordingSink*>(this)->find(voice));
}

}  // namespace nk
