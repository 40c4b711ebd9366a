/*
 * Sets up a scene's view, frame rate and ambient music as its objects wake and start. DeviceCheck
 * measures the screen, writes the diagonal as text through comma_decimal_text and compares that
 * with a fixed table, which helps decide whether the camera keeps its framing or takes one of two
 * sizes. ApplicationSet and Ambient do their work on waking, while Ambientctrl marks both tracks
 * as music before switching one on.
 */
#include "presentation/display.h"

#include "platform/audio/audio.h"

#include "core/run_state.h"
#include "platform/camera.h"
#include "platform/clock.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace nk {

namespace {

// Devices whose own scene framing is kept, by diagonal as the table writes it.
constexpr std::array<const char*, 11> kDeviceTable = {
    "12,75315", "10,86564", "18,35756", "9,802048", "7,774602", "12,23837",
    "24,47675", "10,16384", "12,08539", "9,514469", "9,760738",
};

constexpr float kSmallDiagonal = 6.5f;
constexpr float kLargeCameraHeight = 1.0f;
constexpr int kFrameRate = 60;

}  // namespace

std::string comma_decimal_text(float value) {
    // These cases go first because the layout below needs a mantissa and an exponent; negative
    // zero also comes out as "0".
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    if (value == 0.0f) return "0";
    // Seven significant digits as mantissa and exponent, then laid out without the exponent.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6e", static_cast<double>(value));
    std::string text(buffer);
    const bool negative = text[0] == '-';
    if (negative) text.erase(0, 1);
    const std::size_t e = text.find('e');
    const int exponent = std::atoi(text.c_str() + e + 1);
    // For 12.75315 the buffer holds "1.275315e+01", giving digits "1275315" and exponent 1.
    std::string digits = text.substr(0, 1) + text.substr(2, e - 2);  // "d.dddddd" without the point
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string out;
    if (exponent < 0) {
        // 0.05 has exponent -2 and digits "5", so one zero is inserted: "0,05".
        out = "0," + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else {
        const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
        // Dropped zeros that belong to the whole part must be put back: 1200 leaves digits "12"
        // with whole 4, giving "1200".
        if (digits.size() <= whole) {
            out = digits + std::string(whole - digits.size(), '0');
        } else {
            out = digits.substr(0, whole) + "," + digits.substr(whole);
        }
    }
    return negative ? "-" + out : out;
}

void DeviceCheck::describe(Describer<DeviceCheck>&) {}

void DeviceCheck::awake() { Check(); }

float DeviceCheck::DeviceDiagonalSizeInInches(const Screen& screen) {
    const float w = static_cast<float>(screen.width) / screen.dpi;
    const float h = static_cast<float>(screen.height) / screen.dpi;
    return std::sqrt(w * w + h * h);
}

void DeviceCheck::Check() {
    Camera* camera = object().get<Camera>();
    if (!camera) return;
    const Screen& screen = engine().screen();
    const int long_side = std::max(screen.width, screen.height);
    const int short_side = std::min(screen.width, screen.height);
    const float diagonal = DeviceDiagonalSizeInInches(screen);
    // A window with no height (minimised) has no ratio to speak of: treat it as elongated
    // rather than divide by zero.
    const bool elongated = short_side <= 0 || long_side / short_side > 1;
    // The ratio is a whole-number division, so 1920 by 1080 gives 1 and passes, while 2160 by 1080
    // gives 2 and counts as elongated. The negated comparison also sends a diagonal that is not a
    // number to the small size.
    if (elongated || !(diagonal > kSmallDiagonal)) {
        camera->size = kSmallSize;
        return;
    }
    const std::string text = comma_decimal_text(diagonal);
    // The match is on exact text, so a diagonal that differs in its seventh digit is not a known
    // device.
    for (const char* entry : kDeviceTable)
        if (text == entry) allow = true;
    if (allow) return;
    camera->size = kLargeSize;
    object().set_position({object().position().x, kLargeCameraHeight});
}

void ApplicationSet::describe(Describer<ApplicationSet>&) {}

void ApplicationSet::awake() { engine().clock().set_target_fps(kFrameRate); }

void Ambient::describe(Describer<Ambient>&) {}

void Ambient::awake() { survive_loads_or_leave(*this, typeid(Ambient)); }

void Ambientctrl::describe(Describer<Ambientctrl>& d) {
    d.field("Ambient1", &Ambientctrl::Ambient1).field("Ambient2", &Ambientctrl::Ambient2);
}

void Ambientctrl::start() {
    // Both tracks are the game's music, under the player's music volume.
    for (Ref<Object>* track : {&Ambient1, &Ambient2})
        if (Object* o = track->get())
            if (SoundSource* s = o->get<SoundSource>()) s->music = true;
    // The range leaves out its upper bound, so the draw is 1 or 2.
    Ref<Object>& chosen = engine().random().range(1, 3) == 1 ? Ambient1 : Ambient2;
    if (Object* o = chosen.live()) o->set_active(true);
}

}  // namespace nk
