#include "platform/sdl/font.h"

#ifdef __EMSCRIPTEN__

#include <system_error>

namespace nk {

// A page has no fontconfig: the web build packages the two DejaVu faces under /fonts.
std::filesystem::path find_font(bool bold) {
    std::filesystem::path file = bold ? "/fonts/DejaVuSans-Bold.ttf" : "/fonts/DejaVuSans.ttf";
    std::error_code ec;
    return std::filesystem::exists(file, ec) ? file : std::filesystem::path();
}

}  // namespace nk

#else

#include <fontconfig/fontconfig.h>

#include <mutex>

namespace nk {

namespace {

std::filesystem::path match(FcConfig* config, const char* name) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name));
    if (!pattern) return {};
    // Fontconfig falls back to the closest sans face when DejaVu itself is missing.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(config, pattern, &result);
    std::filesystem::path file;
    FcChar8* path = nullptr;
    if (found && FcPatternGetString(found, FC_FILE, 0, &path) == FcResultMatch && path)
        file = reinterpret_cast<const char*>(path);
    if (found) FcPatternDestroy(found);
    FcPatternDestroy(pattern);
    return file;
}

}  // namespace

std::filesystem::path find_font(bool bold) {
    // Asked once per process: reading fontconfig's configuration costs milliseconds, and
    // its configuration is let go again, as nothing else in the game uses it.
    static std::once_flag once;
    static std::filesystem::path files[2];
    std::call_once(once, [] {
        FcConfig* config = FcInitLoadConfigAndFonts();
        if (!config) return;
        files[0] = match(config, "DejaVu Sans");
        files[1] = match(config, "DejaVu Sans:bold");
        FcConfigDestroy(config);
        FcFini();
    });
    return files[bold ? 1 : 0];
}

}  // namespace nk

#endif
