/*
 * Turns a collider's settings into a circle or polygon in the frame of its body's host, and puts
 * into words why a physics set-up cannot be used. Building an outline starts with the same
 * shape_problem check that content validation reports, then measures the scaled result against the
 * minimum sizes. A recorded chain of transforms lets a later call tell whether that outline would
 * still come out the same. Nothing here keeps state between calls: results go into the caller's
 * output arguments or the returned string.
 */
#include "platform/physics/shapes.h"

#include "platform/content.h"
#include "platform/physics/body.h"
#include "platform/physics/collider.h"
#include "platform/physics/hinge_joint.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace nk {

namespace {

// Box2D welds points closer than half its linear slop and asserts on what is left, so
// shapes scaled below these sizes are left out rather than handed to it.
constexpr float kMinPointDistance = 0.005f;
constexpr float kMinArea = 1e-5f;
constexpr float kMinRadius = 1e-3f;
// Tolerance of the content checks, in the collider's own units.
constexpr float kOutlineTolerance = 1e-4f;

// Streams at the default precision, so 0.5 reads "0.5" in a message, where std::to_string would
// give "0.500000".
std::string number(float f) {
    std::ostringstream s;
    s << f;
    return s.str();
}

std::string point_name(std::size_t i) { return "points[" + std::to_string(i) + "]"; }

float cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

bool finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Compares every pair of points, not just neighbours, then takes the area by the shoelace sum. The
// area test catches slivers whose points are far enough apart: (0,0), (0.01,0), (0.005,0.001)
// passes the distance test but covers only 0.000005.
bool usable_polygon(const Outline& o) {
    for (int i = 0; i < o.count; ++i) {
        if (!finite(o.points[i])) return false;
        for (int j = i + 1; j < o.count; ++j)
            if ((o.points[i] - o.points[j]).length() < kMinPointDistance) return false;
    }
    float area = 0.0f;
    for (int i = 0; i < o.count; ++i) area += cross(o.points[i], o.points[(i + 1) % o.count]);
    // The sum is twice the signed area, and its sign flips with the winding, for example under a
    // mirroring scale, hence fabs.
    return std::fabs(area) * 0.5f > kMinArea;
}

// Exact comparison on purpose of detecting change: even the smallest difference counts as a new
// transform.
bool same_transform(const Transform& a, const Transform& b) {
    return a.position == b.position && a.rotation == b.rotation && a.scale == b.scale;
}

}  // namespace

std::string object_where(const Object& object) {
    std::string path = object.name;
    for (const Object* p = object.parent(); p; p = p->parent()) path = p->name + "/" + path;
    return "object \"" + path + "\"";
}

// `out` is reset only after the set-up check passes, and may hold a rejected shape when the result
// is false, so read it only on true.
bool outline_in(const Collider& c, const Object& host, Outline& out) {
    // Besides rejecting bad settings, this bounds the polygon's point count before the loop below
    // writes into the fixed array of 8 points.
    if (!c.shape_problem().empty()) return false;
    const Object& o = c.object();
    const Vec2 host_position = host.position();
    const float host_rotation = host.rotation();
    // Local to world applies every scale on the way up; undoing only the host's position and
    // rotation leaves those scales in the points.
    auto frame = [&](Vec2 local) { return rotate(o.to_world(local) - host_position, -host_rotation); };

    out = Outline{};
    if (const auto* circle = dynamic_cast<const CircleCollider*>(&c)) {
        const Vec2 s = o.world_scale();
        out.circle = true;
        out.center = frame(c.offset());
        // A circle stays a circle under uneven scale by taking the larger factor: radius 0.5 at
        // scale (2, -3) becomes 1.5. fabs keeps a mirrored object from giving a negative radius.
        out.radius = circle->radius() * std::max(std::fabs(s.x), std::fabs(s.y));
        return finite(out.center) && std::isfinite(out.radius) && out.radius >= kMinRadius;
    }
    if (const auto* box = dynamic_cast<const BoxCollider*>(&c)) {
        const Vec2 h = box->size() * 0.5f;
        const Vec2 corners[4] = {{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}};
        out.count = 4;
        // The box turns about its own centre before the offset is added, so its angle does not
        // swing the offset around.
        for (int i = 0; i < 4; ++i) out.points[i] = frame(rotate(corners[i], box->angle()) + c.offset());
        return usable_polygon(out);
    }
    if (const auto* polygon = dynamic_cast<const PolygonCollider*>(&c)) {
        out.count = static_cast<int>(polygon->points().size());
        for (int i = 0; i < out.count; ++i)
            out.points[i] = frame(polygon->points()[static_cast<std::size_t>(i)] + c.offset());
        return usable_polygon(out);
    }
    return false;
}

// When the collider sits on the host itself the chain is empty and only the scale matters. The
// host's position and rotation are left out because the outline is relative to them.
void shape_inputs(const Object& collider_object, const Object& host, std::vector<Transform>& chain, Vec2& scale) {
    chain.clear();
    for (const Object* o = &collider_object; o && o != &host; o = o->parent()) chain.push_back(o->local());
    scale = host.world_scale();
}

bool same_shape_inputs(const Object& collider_object, const Object& host, const std::vector<Transform>& chain,
                       Vec2 scale) {
    std::size_t i = 0;
    for (const Object* o = &collider_object; o && o != &host; o = o->parent(), ++i)
        if (i >= chain.size() || !same_transform(o->local(), chain[i])) return false;
    // The loop catches a longer or changed chain; this length check catches a shorter one, as when
    // an object between collider and host is gone.
    return i == chain.size() && host.world_scale() == scale;
}

// Returns the first problem found, or an empty string. The order matters: finite points make the
// distances meaningful, and distinct points keep the edge length used as a divisor away from zero.
std::string PolygonCollider::validate(const std::vector<Vec2>& p) {
    const std::size_t n = p.size();
    if (n < 3 || n > kMaxPoints) return "expected 3 to 8 points, got " + std::to_string(n);
    for (std::size_t i = 0; i < n; ++i)
        if (!finite(p[i]))
            return "expected finite points, got " + point_name(i) + " = [" + number(p[i].x) + ", " + number(p[i].y) +
                   "]";
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j)
            if ((p[i] - p[j]).length() < kOutlineTolerance)
                return "expected different points, but " + point_name(i) + " and " + point_name(j) + " are the same";
    // Convex and in order around the outline: for every edge, all other points lie
    // strictly on one side, the same side for every edge.
    int side = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        const Vec2 edge = p[j] - p[i];
        for (std::size_t k = 0; k < n; ++k) {
            if (k == i || k == j) continue;
            // Dividing by the edge length turns the cross product into a signed distance from the
            // edge's line, so the tolerance means the same for long and short edges.
            const float distance = cross(edge, p[k] - p[i]) / edge.length();
            if (std::fabs(distance) < kOutlineTolerance)
                return "expected a convex outline, but " + point_name(k) + " lies on the line from " + point_name(i) +
                       " to " + point_name(j);
            // Either winding is accepted, as the first point tested sets the side. For (0,0),
            // (1,1), (1,0), (0,1) the first edge has the third point at a negative distance and
            // the fourth at a positive one, so that crossed order is refused.
            const int s = distance > 0 ? 1 : -1;
            if (side == 0)
                side = s;
            else if (s != side)
                return "expected a convex outline with its points in order around it, but " + point_name(k) +
                       " lies on the other side of the edge from " + point_name(i) + " to " + point_name(j);
        }
    }
    return "";
}

std::string CircleCollider::shape_problem() const {
    if (std::isfinite(m_radius) && m_radius > 0.0f) return "";
    return "radius: expected a number above 0, got " + number(m_radius);
}

std::string BoxCollider::shape_problem() const {
    if (std::isfinite(m_size.x) && std::isfinite(m_size.y) && m_size.x > 0.0f && m_size.y > 0.0f) return "";
    return "size: expected a width and a height above 0, got [" + number(m_size.x) + ", " + number(m_size.y) + "]";
}

std::string PolygonCollider::shape_problem() const {
    const std::string problem = validate(m_points);
    return problem.empty() ? problem : "points: " + problem;
}

std::string layer_problem(const Collider& c, const ProjectSettings& project) {
    if (project.collision_layer(c.layer()) >= 0) return "";
    std::string known;
    for (const std::string& l : project.collision_layers) known += (known.empty() ? "\"" : ", \"") + l + "\"";
    return "layer: unknown collision layer \"" + c.layer() + "\" (content/project.json lists " + known + ")";
}

// Each helper's text starts with its field, so joining with a dot gives "Class.field: message". A
// missing Body concerns the whole component and is pushed without a field. Other component types
// add nothing.
void physics_problems(const Component& c, const ProjectSettings& project, std::vector<std::string>& out) {
    const std::string name = c.class_info() ? c.class_info()->name : "component";
    auto add = [&](const std::string& problem) {
        if (!problem.empty()) out.push_back(name + "." + problem);
    };
    if (const auto* collider = dynamic_cast<const Collider*>(&c)) {
        add(collider->shape_problem());
        add(layer_problem(*collider, project));
    } else if (const auto* hinge = dynamic_cast<const HingeJoint*>(&c)) {
        const Body* own = c.object().get<Body>();
        if (!own)
            out.push_back(name + ": needs a Body on the same object");
        else if (hinge->connected_body() == own)
            add("connected_body: expected the Body of another object, got its own");
    }
}

// Appends to `errors` without clearing it, parent before children, so one list can collect a whole
// tree.
void validate_physics(const Object& root, const ProjectSettings& project, const std::string& file,
                      std::vector<std::string>& errors) {
    std::vector<std::string> problems;
    for (const auto& component : root.components()) physics_problems(*component, project, problems);
    for (const std::string& p : problems) errors.push_back(file + ": " + object_where(root) + ": " + p);
    for (const Object* child : root.children()) validate_physics(*child, project, file, errors);
}

}  // namespace nk
