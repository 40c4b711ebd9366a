#pragma once

namespace nk {

class Engine;

// Per-frame upkeep of what is drawn: trails sample their heads, anchored UI follows the view.
class GraphicsSystem {
public:
    explicit GraphicsSystem(Engine& engine);
    ~GraphicsSystem();
    void advance(float dt);

private:
    Engine& m_engine;
};

} // namespace nk
