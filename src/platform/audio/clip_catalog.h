#pragma once

#include "platform/audio/synth.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace nk {

// What the audio system knows of a clip before (or without) rendering it.
struct ClipInfo {
    SoundClipData header;  // name, sample rate and loop; no samples
    double seconds = 0.0;  // the rendered clip's exact length
};

// The sound definitions under one content root, shared by every engine of the process that
// runs on that root (tests make many engines). Lengths come from the definitions' "length"
// on first use, which costs a file read; samples are rendered, all clips at once and in
// parallel, only when a sink first asks for them. Safe to use from several threads.
class ClipCatalog {
public:
    static std::shared_ptr<ClipCatalog> for_root(const std::filesystem::path& content_root);

    explicit ClipCatalog(std::filesystem::path content_root);

    // Null when the definition cannot be read; `error` then holds one line naming the file,
    // the place inside it and what was expected. The answer is kept either way.
    const ClipInfo* info(std::string_view name, std::string& error);
    // Renders the whole folder on the first call; that call appends the synthesiser's
    // problems to `errors`. Null for a clip that could not be rendered.
    const SoundClipData* samples(std::string_view name, std::vector<std::string>& errors);
    bool rendered() const;

private:
    struct Entry {
        std::unique_ptr<ClipInfo> info;  // null when unreadable
        std::string error;
    };
    Entry read(const std::string& name) const;
    std::string display(const std::filesystem::path& file) const;

    std::filesystem::path m_root;
    mutable std::mutex m_mutex;
    std::map<std::string, Entry, std::less<>> m_entries;
    std::unique_ptr<SoundLibrary> m_library;
};

}  // namespace nk
