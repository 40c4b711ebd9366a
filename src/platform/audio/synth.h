#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace nk {

// One rendered clip. The game ships no audio files: every clip is rendered at start-up from
// a definition in content/sounds/ (the format is described in docs/sounds.md).
struct SoundClipData {
    std::string name;
    int sample_rate = 44100;
    std::vector<float> samples;  // mono, -1..1
    bool loop = false;

    double seconds() const;
};

// Parses and renders one definition. Each problem is appended to errors as one line, e.g.
// "<file>: layers[2].envelope.attack: expected a number >= 0, got \"fast\"", and then no
// clip is returned. The result depends only on the definition and the name (the name seeds
// the noise of layers that give no seed of their own).
std::optional<SoundClipData> synthesize(const nlohmann::json& definition, const std::string& name,
                                        const std::string& file_for_errors, std::vector<std::string>& errors);

class SoundLibrary {
public:
    // Loads and renders every *.json in dir (the clip's name is the file name without
    // .json); returns false if any had errors (the others still load).
    bool load_dir(const std::filesystem::path& dir, std::vector<std::string>& errors);
    // Null when no clip has that name.
    const SoundClipData* find(std::string_view name) const;
    // Sorted.
    std::vector<std::string> names() const;

private:
    std::map<std::string, SoundClipData, std::less<>> m_clips;
};

}  // namespace nk
