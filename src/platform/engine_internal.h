#pragma once

// Engine calls that only the engine's own parts make: the scene loader, Object and the
// subsystems. Game code never includes this header (a test checks it); what behaviours
// may call is in engine.h.

#include "platform/engine.h"
#include "platform/object.h"

#include <string>

namespace nk {

class EngineInternal {
public:
    // A component joins an object already in play: the engine lists it, and wakes it when
    // the object is awake and active.
    static void attach(Engine& e, Object& o, Component& c, const ClassInfo* info) { e.attach(o, c, info); }
    static void activation_changed(Engine& e, Object& o, bool now_active) { e.activation_changed(o, now_active); }
    static void hierarchy_changed(Engine& e, Object& o) { e.hierarchy_changed(o); }
    // Runs awake for a freshly loaded or copied tree.
    static void wake(Engine& e, Object& root) { e.wake(root); }
    // A content problem found at run time, one line, to the listener.
    static void report(Engine& e, const std::string& line) { e.report(line); }
    // Sets an object's own active flag before it has woken: no hooks run.
    static void set_active_quietly(Object& o, bool on) { o.m_active_self = on; }
};

}  // namespace nk
