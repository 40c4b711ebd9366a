/*
 * Turns one trace string into a TraceKey by trying the forms in a fixed order: the word settings,
 * then a colon, then a square bracket, then the last dot. The order matters, since the object part
 * of a colon form may itself hold brackets or dots. Only the colon and bracket forms can leave an
 * error; a dotted key that matches no class field ends as a Property.
 */
#include "app/sim/trace_keys.h"

#include "platform/describe.h"

#include <algorithm>

namespace nk {

namespace {

std::string field_list(const ClassInfo& info) {
    std::string out;
    for (const FieldInfo& f : info.fields) out += (out.empty() ? "" : ", ") + f.name;
    return out.empty() ? "none" : out;
}

// Checks "Class" and "field" of a form that names a class outright.
bool check_field(const std::string& cls, const std::string& field, const Registry& registry, std::string& error) {
    const ClassInfo* info = registry.find(cls);
    if (!info) {
        error = "no class \"" + cls + "\"";
        return false;
    }
    if (!info->field(field)) {
        error = cls + " has no field \"" + field + "\" (" + field_list(*info) + ")";
        return false;
    }
    return true;
}

// The limit of six digits keeps std::stoul below from throwing on a number too large to hold; an
// empty string is refused as well.
bool all_digits(const std::string& s) {
    return !s.empty() && s.size() <= 6 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

TraceKey parse_trace_key(const std::string& key, const Registry& registry, std::string& error) {
    error.clear();
    TraceKey k;
    if (key == "settings") {
        k.kind = TraceKey::Settings;
        return k;
    }
    // "Name:Class.field": the object part may hold dots and slashes, the class part neither.
    if (const std::size_t colon = key.rfind(':'); colon != std::string::npos) {
        const std::string rest = key.substr(colon + 1);
        const std::size_t dot = rest.find('.');
        k.kind = TraceKey::ObjectField;
        k.object = key.substr(0, colon);
        // Refuses an empty object, class or field, so ":A.b", "N:.b" and "N:A." all end here.
        if (k.object.empty() || dot == std::string::npos || dot == 0 || dot + 1 == rest.size()) {
            error = "expected \"Name:Class.field\", got \"" + key + "\"";
            return k;
        }
        k.cls = rest.substr(0, dot);
        k.field = rest.substr(dot + 1);
        check_field(k.cls, k.field, registry, error);
        return k;
    }
    // "Class[]" and "Class[i].field".
    if (const std::size_t open = key.find('['); open != std::string::npos) {
        const std::size_t close = key.find(']', open);
        const std::string index = close == std::string::npos ? "" : key.substr(open + 1, close - open - 1);
        const std::string after = close == std::string::npos ? "" : key.substr(close + 1);
        // For "Shot[12].x" this gives cls "Shot", index "12" and after ".x". Without a closing
        // bracket both strings stay empty, and the test on close stops that from passing as
        // "Shot[]".
        k.cls = key.substr(0, open);
        if (!k.cls.empty() && k.cls.find('.') == std::string::npos && close != std::string::npos) {
            if (index.empty() && after.empty()) {
                k.kind = TraceKey::LiveCount;
                if (!registry.find(k.cls)) error = "no class \"" + k.cls + "\"";
                return k;
            }
            if (all_digits(index) && after.size() > 1 && after[0] == '.') {
                k.kind = TraceKey::NthField;
                k.index = std::stoul(index);
                k.field = after.substr(1);
                check_field(k.cls, k.field, registry, error);
                return k;
            }
        }
        // A dot before the bracket, as in "a.b[0].tag", marks an object name instead, so that key
        // goes on to the dotted form.
        if (k.cls.find('.') == std::string::npos) {
            error = "expected \"Class[]\" or \"Class[i].field\", got \"" + key + "\"";
            return k;
        }
    }
    const std::size_t dot = key.rfind('.');
    k.kind = TraceKey::Property;
    // The bracket branch may have filled cls before falling through.
    k.cls.clear();
    if (dot == std::string::npos) return k;  // names nothing: reads null
    const std::string head = key.substr(0, dot), tail = key.substr(dot + 1);
    // A registered class with that field wins over an object of the same name.
    if (const ClassInfo* info = registry.find(head); info && info->field(tail)) {
        k.kind = TraceKey::ClassField;
        k.cls = head;
        k.field = tail;
        return k;
    }
    k.object = head;
    k.field = tail;
    return k;
}

}  // namespace nk
