#pragma once

namespace nk {

class Engine;
class Object;

// The physics world on Box2D: bodies, colliders, joints, contact and trigger events.
class PhysicsWorld {
public:
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld();

    // One fixed step of `dt` seconds: carriers follow their transforms, the world steps,
    // buffered events are delivered, queued structural changes are applied.
    void step(float dt);
    // Positions for drawing, `alpha` of the way from the last step to the next.
    void prepare_draw(float alpha);
    // An object moved in the hierarchy: its colliders may belong to another body now.
    void hierarchy_changed(Object& object);

private:
    Engine& m_engine;
};

} // namespace nk
