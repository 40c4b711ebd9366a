/*
 * Answers two kinds of question about the clips under a content root: info() parses one definition
 * for its length, rate and loop, while samples() has the whole folder rendered. Each keeps its
 * results in its own store, filled on first use and never emptied, so the pointers handed out last
 * as long as the catalog. One mutex guards both stores, and neither consults the other: a clip can
 * have info yet no samples.
 */
#include "platform/audio/clip_catalog.h"

#include "platform/content.h"
#include "platform/describe.h"

#include <cmath>

namespace nk {

namespace fs = std::filesystem;

std::shared_ptr<ClipCatalog> ClipCatalog::for_root(const fs::path& content_root) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<ClipCatalog>> catalogs;
    std::error_code ec;
    // Different spellings of one folder, such as "game/content" and "game/./content", resolve to
    // one key and so share a catalog.
    fs::path key = fs::weakly_canonical(content_root, ec);
    if (ec) key = content_root;
    const std::lock_guard lock(mutex);
    auto& slot = catalogs[key.string()];
    // The static map keeps its own reference, so a catalog outlives its users and later edits to
    // the definitions go unnoticed.
    if (!slot) slot = std::make_shared<ClipCatalog>(content_root);
    return slot;
}

ClipCatalog::ClipCatalog(fs::path content_root) : m_root(std::move(content_root)) {}

const ClipInfo* ClipCatalog::info(std::string_view name, std::string& error) {
    const std::lock_guard lock(m_mutex);
    auto it = m_entries.find(name);
    if (it == m_entries.end()) it = m_entries.emplace(std::string(name), read(std::string(name))).first;
    error = it->second.error;
    return it->second.info.get();
}

const SoundClipData* ClipCatalog::samples(std::string_view name, std::vector<std::string>& errors) {
    const std::lock_guard lock(m_mutex);
    // The library is set before loading and the load's result is ignored, so a failed load is not
    // retried. The lock is held throughout, making info() and rendered() wait on other threads.
    if (!m_library) {
        m_library = std::make_unique<SoundLibrary>();
        m_library->load_dir(m_root / "sounds", errors);
    }
    return m_library->find(name);
}

bool ClipCatalog::rendered() const {
    const std::lock_guard lock(m_mutex);
    return m_library != nullptr;
}

std::string ClipCatalog::display(const fs::path& file) const {
    std::error_code ec;
    // Relative to the root's parent, so messages keep the root's own name:
    // "content/sounds/hit.json" for a root of "game/content".
    const fs::path rel = fs::relative(file, m_root.parent_path(), ec);
    return ec || rel.empty() ? file.string() : rel.generic_string();
}

// Only the three keys that fix the clip's length and rate are read here; the synthesiser
// checks the rest when the content is checked or the clip is rendered.
ClipCatalog::Entry ClipCatalog::read(const std::string& name) const {
    const fs::path file = m_root / "sounds" / (name + ".json");
    const std::string shown = display(file);
    Entry entry;
    auto j = read_json_file(file, shown, entry.error);
    if (!j) return entry;
    if (!j->is_object()) {
        entry.error = shown + ": top level: expected an object, got " + json_brief(*j);
        return entry;
    }
    const auto length = j->find("length");
    if (length == j->end()) {
        entry.error = shown + ": length: missing, expected a number from 0.01 to 60";
        return entry;
    }
    // The type test must come first, as get<double>() throws on a string.
    if (!length->is_number() || !(length->get<double>() >= 0.01 && length->get<double>() <= 60.0)) {
        entry.error = shown + ": length: expected a number from 0.01 to 60, got " + json_brief(*length);
        return entry;
    }
    int rate = 44100;
    if (const auto r = j->find("sample_rate"); r != j->end()) {
        // 44100.0 counts as whole, 22050.5 does not; the range test then guarantees that the value
        // fits an int.
        const bool whole = r->is_number() && std::floor(r->get<double>()) == r->get<double>();
        if (!whole || r->get<double>() < 8000.0 || r->get<double>() > 96000.0) {
            entry.error = shown + ": sample_rate: expected a whole number from 8000 to 96000, got " + json_brief(*r);
            return entry;
        }
        rate = r->get<int>();
    }
    bool loop = false;
    if (const auto l = j->find("loop"); l != j->end()) {
        if (!l->is_boolean()) {
            entry.error = shown + ": loop: expected true or false, got " + json_brief(*l);
            return entry;
        }
        loop = l->get<bool>();
    }
    auto info = std::make_unique<ClipInfo>();
    info->header.name = name;
    info->header.sample_rate = rate;
    info->header.loop = loop;
    // The renderer makes exactly this many samples.
    info->seconds = double(std::lround(length->get<double>() * rate)) / rate;
    entry.info = std::move(info);
    return entry;
}

}  // namespace nk
