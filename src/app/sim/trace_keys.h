#pragma once

#include <cstddef>
#include <string>

namespace nk {

class Registry;

// One entry of a script's trace list (docs/sim.md), parsed once and read every frame.
struct TraceKey {
    enum Kind {
        Settings,  // "settings"
        ClassField,  // "Class.field": the first live instance, else a switched-off one
        Property,  // "Name.position|rotation|z|active|tag"; any other tail reads null
        ObjectField,  // "Name:Class.field", "Parent/Child:Class.field"
        NthField,  // "Class[i].field": the i-th live instance, run-time copies included
        LiveCount,  // "Class[]": how many live instances there are
    } kind = Property;
    std::string object;  // object name, or a path of names for ObjectField
    std::string cls;
    std::string field;  // field name, or the property
    std::size_t index = 0;
};

// Reads an entry. The forms that name a class outright (`Name:Class.field`, `Class[i].field`,
// `Class[]`) must name a registered class and one of its fields; otherwise `error` says what
// is wrong and the result is not to be used. The older forms never fail: what they cannot
// find reads null.
TraceKey parse_trace_key(const std::string& key, const Registry& registry, std::string& error);

}  // namespace nk
