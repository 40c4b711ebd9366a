#pragma once

#include "platform/math.h"
#include "platform/ref.h"

#include <string>
#include <string_view>
#include <vector>

namespace nk {

class Engine;
class Object;
class Text;
struct Sound;

// Small reaches into scene objects that every game folder needs. Each one does nothing
// when its target is empty or already on its way out, so a scene that leaves a
// reference unset only loses that one effect.

// Plays a named state on the object's animation player.
void play_state(const Ref<Object>& object, const std::string& state);
void play_state(Object& object, const std::string& state);
void set_active(const Ref<Object>& object, bool on);
void show_text(const Ref<Text>& text, const std::string& value);
void color_text(const Ref<Text>& text, Color color);
// Calls a by-name method on the first component of the object that offers it. Lets the
// core reach classes of other folders without knowing their types.
bool call_method(const Ref<Object>& object, std::string_view method);
// Reads a true/false field of the named class on the object; false when there is none.
bool read_flag(const Ref<Object>& object, std::string_view class_name, std::string_view field);

// Sounds on the object's sound source: its own clip from the start, a given clip in its
// place, or a given clip laid over whatever is playing.
void play_sound(Object& object);
void play_clip(Object& object, const Sound& clip);
void play_one_shot(Object& object, const Sound& clip);
// One clip drawn at random from the list, laid over whatever plays; no draw for an empty list.
void play_random(Object& source, const std::vector<Sound>& clips);

// Colours given as 0..255 channels, as the level display's palette is written.
Color rgba255(int r, int g, int b, int a);
// Whole-number arithmetic on saved values, held inside the 32-bit range so a doctored
// save file cannot overflow it.
int clamp_to_int(long long value);

}  // namespace nk
