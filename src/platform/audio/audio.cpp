#include "platform/audio/audio.h"
#include "platform/describe.h"

namespace nk {

AudioSystem::AudioSystem(Engine& engine) : m_engine(engine) {}
AudioSystem::~AudioSystem() = default;
void AudioSystem::advance(float) {}

} // namespace nk

namespace nk {
void register_audio(Registry&) {}
} // namespace nk
