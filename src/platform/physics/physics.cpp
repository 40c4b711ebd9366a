#include "platform/physics/physics.h"
#include "platform/describe.h"

namespace nk {

PhysicsWorld::PhysicsWorld(Engine& engine) : m_engine(engine) {}
PhysicsWorld::~PhysicsWorld() = default;
void PhysicsWorld::step(float) {}
void PhysicsWorld::prepare_draw(float) {}
void PhysicsWorld::hierarchy_changed(Object&) {}

} // namespace nk

namespace nk {
void register_physics(Registry&) {}
} // namespace nk
