#pragma once

#include <string>
#include <vector>

namespace nk {

class Camera;
class Content;
class Object;

// A box on the play plane, in world units.
struct Area {
    float left = 0.0f;
    float bottom = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
};

// The part of the play plane that every supported window shows through this camera: the
// framings a DeviceCheck on the camera may pick (or the camera's own framing when it has
// none), each at the narrowest aspect a window keeps, 4:3, and all of them overlapped.
Area shown_area(const Camera& camera);

// For a level (a scene that holds a GOD and a Weapons), adds one line to `errors` for each
// target or hazard whose sprites reach outside the shown area of the scene's camera.
// `roots` are the scene's loaded objects, `file` the scene file as messages name it.
void check_shown_area(const std::vector<Object*>& roots, const Content& content, const std::string& file,
                      std::vector<std::string>& errors);

}  // namespace nk
