#pragma once

namespace nk {

class Engine;

// Sound sources, one-shots, the global pause; plays through a sink (device or recorder).
class AudioSystem {
public:
    explicit AudioSystem(Engine& engine);
    ~AudioSystem();
    void advance(float dt);

private:
    Engine& m_engine;
};

} // namespace nk
