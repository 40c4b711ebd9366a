/*
 * Loads a content folder into memory in one pass, then answers lookups by name or number from it.
 * Content::load runs the readers one after another, and they share one list of messages, so a bad
 * file costs a message and not the whole load. JSON files go through read_json_file, which gives
 * null plus a message on failure. That null is stored beside the file's name, so a name can be
 * known while its JSON is not. The pointers that lookups return point into the Content object and
 * are good only while it lives.
 */
#include "platform/content.h"

#include "platform/animation/animation.h"
#include "platform/describe.h"
#include "platform/json_text.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

namespace nk {

namespace fs = std::filesystem;
using nlohmann::json;

bool ProjectSettings::has_tag(std::string_view tag) const {
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

// The position in the list is the layer's number, so the order in project.json decides it: with
// {"Default", "Front"}, "Front" gives 1. A repeated name resolves to its first position.
int ProjectSettings::draw_layer(std::string_view name) const {
    auto it = std::find(draw_layers.begin(), draw_layers.end(), name);
    return it == draw_layers.end() ? -1 : static_cast<int>(it - draw_layers.begin());
}

int ProjectSettings::collision_layer(std::string_view name) const {
    auto it = std::find(collision_layers.begin(), collision_layers.end(), name);
    return it == collision_layers.end() ? -1 : static_cast<int>(it - collision_layers.begin());
}

// The file is opened through `file`; `display` only goes into messages. The first check that fails
// sets the message and ends the read.
std::unique_ptr<json> read_json_file(const fs::path& file, const std::string& display, std::string& error) {
    std::error_code ec;
    // On some systems a folder opens as a stream and only the read fails, so it is caught here
    // with a message of its own.
    if (fs::is_directory(file, ec)) {
        error = display + ": is a folder, expected a JSON file";
        return nullptr;
    }
    const JsonLimits limits;
    const auto size = fs::file_size(file, ec);
    // The size is tested before the file is read, so an oversized one is not pulled into memory.
    // When the size query fails, its result is a huge number, so without the !ec test a missing
    // file would be called too large instead of unreadable.
    if (!ec && size > limits.max_bytes) {
        error =
            display + ": too large: " + std::to_string(size) + " bytes, at most " + std::to_string(limits.max_bytes);
        return nullptr;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = display + ": cannot be read";
        return nullptr;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    auto j = parse_json_text(buffer.str(), display, error, limits);
    return j ? std::make_unique<json>(std::move(*j)) : nullptr;
}

// The constructor and destructor stand here because the header only forward-declares
// AnimationLibrary, and its unique_ptr needs the full type to delete it. Creating the library at
// once lets animations() dereference it even after load has returned early.
Content::Content() : m_animations(std::make_unique<AnimationLibrary>()) {}
Content::~Content() = default;

// The result is not null even when the root is unusable, so callers must look at `errors`. In that
// case the lists are empty, without even the default tag and layers.
std::shared_ptr<Content> Content::load(const fs::path& root, std::vector<std::string>& errors) {
    // The constructor is private, so std::make_shared could not call it.
    std::shared_ptr<Content> c(new Content());
    std::error_code ec;
    c->m_root = fs::weakly_canonical(root, ec);
    if (ec || !fs::is_directory(c->m_root)) {
        errors.push_back(root.string() + ": not a content folder");
        return c;
    }
    c->load_project(errors);
    c->load_scene_list(errors);
    c->load_templates(errors);
    c->load_art(errors);
    // A missing sounds folder yields an empty range through `ec` and is not an error. Only the
    // stem is kept: sounds/hit.json becomes "hit".
    for (const auto& e : fs::directory_iterator(c->m_root / "sounds", ec))
        if (e.path().extension() == ".json" && e.is_regular_file()) c->m_sounds.push_back(e.path().stem().string());
    // has_sound does a binary search, so the list must be sorted; folder order is unspecified.
    std::sort(c->m_sounds.begin(), c->m_sounds.end());
    if (fs::is_directory(c->m_root / "animations")) c->m_animations->load_dir(c->m_root / "animations", errors);
    return c;
}

// Falls back to the full path when no relative one can be formed. generic_string gives forward
// slashes on every platform, so messages look the same everywhere.
std::string Content::display(const fs::path& file) const {
    std::error_code ec;
    const fs::path rel = fs::relative(file, m_root.parent_path(), ec);
    return ec || rel.empty() ? file.string() : rel.generic_string();
}

namespace {
// A missing key is no error and gives an empty list. A wrong entry is reported with its index and
// left out, and later ones move up: ["a", 5, "b"] gives {"a", "b"} and one message about [1].
std::vector<std::string> string_list(const json& j, const char* key, const std::string& file,
                                     std::vector<std::string>& errors) {
    std::vector<std::string> out;
    if (!j.contains(key)) return out;
    const json& list = j.at(key);
    if (!list.is_array()) {
        errors.push_back(file + ": " + key + ": expected a list of strings");
        return out;
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!list[i].is_string())
            errors.push_back(file + ": " + key + "[" + std::to_string(i) + "]: expected a string, got " +
                             list[i].dump());
        else
            out.push_back(list[i].get<std::string>());
    }
    return out;
}
}  // namespace

void Content::load_project(std::vector<std::string>& errors) {
    const fs::path file = m_root / "project.json";
    // The defaults are set before the file is looked for, so a missing, unreadable or malformed
    // project file still leaves usable settings.
    m_project.tags = {"Untagged"};
    m_project.draw_layers = {"Default"};
    m_project.collision_layers = {"Default"};
    if (!fs::exists(file)) return;
    std::string error;
    auto j = read_json_file(file, display(file), error);
    if (!j) {
        errors.push_back(error);
        return;
    }
    const std::string d = display(file);
    if (!j->is_object()) {
        errors.push_back(d + ": expected an object");
        return;
    }
    // Tags from the file are added to the default one, without duplicates: ["Enemy", "Untagged",
    // "Enemy"] ends as {"Untagged", "Enemy"}.
    for (auto& t : string_list(*j, "tags", d, errors))
        if (!m_project.has_tag(t)) m_project.tags.push_back(t);
    // Unlike tags, a layer list in the file replaces the default, so number 0 is whatever the file
    // names first. The contains test matters because string_list returns an empty list for a
    // missing key, which would wipe the default.
    if (j->contains("draw_layers")) m_project.draw_layers = string_list(*j, "draw_layers", d, errors);
    if (j->contains("collision_layers")) m_project.collision_layers = string_list(*j, "collision_layers", d, errors);
    if (m_project.collision_layers.size() > 16)
        errors.push_back(d + ": collision_layers: at most 16 layers, got " +
                         std::to_string(m_project.collision_layers.size()));
    // This must follow the reading of collision_layers, because the names in the pairs are checked
    // against that list.
    if (j->contains("no_collisions")) {
        const json& pairs = j->at("no_collisions");
        if (!pairs.is_array())
            errors.push_back(d + ": no_collisions: expected a list of pairs of collision layer names, got " +
                             json_brief(pairs));
        // The is_array test in the condition skips the loop after the message above; an object
        // also has a size but cannot be indexed by number.
        for (std::size_t i = 0; pairs.is_array() && i < pairs.size(); ++i) {
            const json& p = pairs[i];
            // The order of the tests matters: shape and type come first, since indexing past the
            // end of a short array is invalid and get<std::string> throws on anything but a
            // string.
            if (!p.is_array() || p.size() != 2 || !p[0].is_string() || !p[1].is_string() ||
                m_project.collision_layer(p[0].get<std::string>()) < 0 ||
                m_project.collision_layer(p[1].get<std::string>()) < 0) {
                errors.push_back(d + ": no_collisions[" + std::to_string(i) +
                                 "]: expected a pair of collision layer names, got " + p.dump());
                continue;
            }
            m_project.no_collisions.emplace_back(p[0].get<std::string>(), p[1].get<std::string>());
        }
    }
    if (j->contains("store_link")) {
        if (j->at("store_link").is_string())
            m_project.store_link = j->at("store_link").get<std::string>();
        else
            errors.push_back(d + ": store_link: expected a string");
    }
}

// Unlike project.json, scenes.json is required: a missing file is reported. The position in
// m_scenes is the scene's number.
void Content::load_scene_list(std::vector<std::string>& errors) {
    const fs::path file = m_root / "scenes.json";
    const std::string d = display(file);
    std::string error;
    auto j = read_json_file(file, d, error);
    if (!j) {
        errors.push_back(error);
        return;
    }
    // contains must come before the [] access, because [] on a non-const object would insert the
    // missing key.
    if (!j->is_object() || !j->contains("scenes") || !(*j)["scenes"].is_array()) {
        errors.push_back(d + ": expected {\"scenes\": [...]}");
        return;
    }
    const json& list = (*j)["scenes"];
    for (std::size_t i = 0; i < list.size(); ++i) {
        const json& e = list[i];
        SceneEntry entry;
        // A plain string "1" means scenes/1.json. An object may name its own file, relative to the
        // content root, and without one it follows the same rule as a string.
        if (e.is_string()) {
            entry.name = e.get<std::string>();
            entry.file = fs::path("scenes") / (entry.name + ".json");
        } else if (e.is_object() && e.contains("name") && e["name"].is_string() &&
                   (!e.contains("file") || e["file"].is_string())) {
            entry.name = e["name"].get<std::string>();
            entry.file = e.contains("file") ? fs::path(e["file"].get<std::string>())
                                            : fs::path("scenes") / (entry.name + ".json");
        } else {
            errors.push_back(d + ": scenes[" + std::to_string(i) +
                             "]: expected a scene name or {\"name\": ..., \"file\": ...}, got " + json_brief(e));
            continue;
        }
        // The first entry with a name wins. A skipped one takes no number, so in ["a", "a", "b"]
        // the scene "b" is number 1.
        if (scene_number(entry.name) >= 0) {
            errors.push_back(d + ": scenes[" + std::to_string(i) + "]: duplicate scene name \"" + entry.name + "\"");
            continue;
        }
        std::string scene_error;
        auto scene = read_json_file(m_root / entry.file, display(m_root / entry.file), scene_error);
        // An unreadable scene still takes its place, with null as its JSON, so the numbers of
        // later scenes do not shift. Both vectors must be pushed together to stay parallel.
        if (!scene) errors.push_back(scene_error);
        m_scenes.push_back(std::move(entry));
        m_scene_json.push_back(std::move(scene));
    }
}

void Content::load_templates(std::vector<std::string>& errors) {
    load_json_dir("templates", m_templates, errors);
    load_json_dir("frames", m_frames, errors);
}

// Subfolders are searched too, and a missing folder is no error. The key is the path below the
// folder without its extension: templates/ui/button.json becomes "ui/button".
void Content::load_json_dir(const char* folder, JsonFiles& into, std::vector<std::string>& errors) {
    const fs::path dir = m_root / folder;
    std::error_code ec;
    if (!fs::is_directory(dir)) return;
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(dir, ec))
        if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path());
    // The map orders its keys itself; sorting here gives the messages a stable order whatever the
    // folder order.
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
        fs::path rel = fs::relative(f, dir);
        rel.replace_extension();
        std::string error;
        auto j = read_json_file(f, display(f), error);
        // A broken file is still entered, with null JSON, so lookups can tell a broken file from
        // an unknown name.
        if (!j) errors.push_back(error);
        into.emplace(rel.generic_string(), std::make_pair(f, std::move(j)));
    }
}

namespace {
// One number of an art attribute: all of the token, finite and within [lo, hi].
bool art_number(const std::string& token, float lo, float hi, float& out) {
    double d = 0;
    const char* end = token.data() + token.size();
#if defined(__cpp_lib_to_chars)
    const auto [ptr, ec] = std::from_chars(token.data(), end, d);
    // ptr != end refuses a token that was read only in part: "1.5-2" stops after 1.5. The isfinite
    // test is needed because NaN would pass both range comparisons. `out` is untouched on failure.
    if (ec != std::errc() || ptr != end || !std::isfinite(d) || d < lo || d > hi) return false;
#else
    // The web build's C++ library reads only whole numbers with from_chars; strtod reads the
    // same tokens once the sign and spaces that from_chars refuses are refused here.
    if (token.empty() || token[0] == '+' || std::isspace(static_cast<unsigned char>(token[0]))) return false;
    char* ptr = nullptr;
    // strtod reports overflow through errno but does not clear it on success, so an old ERANGE
    // would make a good number fail.
    errno = 0;
    d = std::strtod(token.c_str(), &ptr);
    if (errno == ERANGE || ptr != end || !std::isfinite(d) || d < lo || d > hi) return false;
#endif
    out = static_cast<float>(d);
    return true;
}

// The two number tokens of `name="A B"` (or "A,B", spaces allowed inside the quotes), as
// written; the first place in `root` where the name is followed by that shape. Read by
// hand: a pattern matcher recurses once a character and a long run of spaces overflowed
// the stack.
std::optional<std::pair<std::string, std::string>> art_pair(std::string_view root, std::string_view name) {
    // The cast is needed because isspace is undefined for negative char values, which bytes of
    // non-ASCII text can be.
    const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    const auto numeric = [](char c) {
        return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
    };
    // Each `continue` gives up on this occurrence and tries the next. In data-size-old="1 2"
    // data-size="3 4" the first fails at the '-' where '=' is expected, and the second matches.
    for (std::size_t at = root.find(name); at != std::string_view::npos; at = root.find(name, at + 1)) {
        std::size_t i = at + name.size();
        // skip moves `i` over a run of matching characters and returns that run; take moves it
        // over one expected character. They share `i`, so the order of the calls below is the
        // grammar.
        const auto skip = [&](auto is) {
            const std::size_t from = i;
            while (i < root.size() && is(root[i])) ++i;
            return root.substr(from, i - from);
        };
        const auto take = [&](char c) { return i < root.size() && root[i] == c ? (++i, true) : false; };
        skip(space);
        if (!take('=')) continue;
        skip(space);
        if (!take('"')) continue;
        skip(space);
        const std::string_view a = skip(numeric);
        // At least one space or comma must part the numbers. Since '-' counts as numeric, "1-2" is
        // a single token with no separator after it and is refused.
        if (a.empty() || skip([&](char c) { return space(c) || c == ','; }).empty()) continue;
        const std::string_view b = skip(numeric);
        skip(space);
        // The closing quote must follow the second number, so "1 2 3" does not match.
        if (b.empty() || !take('"')) continue;
        return std::pair{std::string(a), std::string(b)};
    }
    return std::nullopt;
}
}  // namespace

// data-size is required, while a missing data-pivot is no problem and keeps the centre.
std::vector<std::string> read_art_attributes(std::string_view head, ArtInfo& info) {
    std::vector<std::string> problems;
    // Only the root element's attributes count; they come before the first child.
    const std::size_t svg = head.find("<svg");
    // When the tag or its '>' is not found, root_end is npos and substr takes the whole head, so
    // attributes in a root tag cut off by the read limit are still seen.
    const std::size_t root_end = svg == std::string_view::npos ? svg : head.find('>', svg);
    const std::string_view root = head.substr(0, root_end);
    if (const auto m = art_pair(root, "data-size")) {
        // Parsing into a local keeps info.size whole: a good width with a bad height changes
        // nothing. art_number's range includes 0, hence the extra test for positive values.
        Vec2 size;
        // A size must be drawable: positive, and no real sprite is near a kilometre.
        const bool ok = art_number(m->first, 0, kMaxArtSize, size.x) && art_number(m->second, 0, kMaxArtSize, size.y);
        if (ok && size.x > 0 && size.y > 0)
            info.size = size;
        else
            problems.push_back("data-size: expected two positive numbers up to " +
                               std::to_string(static_cast<int>(kMaxArtSize)) + ", got \"" +
                               escaped_excerpt(m->first + " " + m->second) + "\"");
    } else {
        problems.push_back("the <svg> element needs data-size=\"W H\" in world units");
    }
    if (const auto m = art_pair(root, "data-pivot")) {
        // The pivot may lie outside the sprite, so negative fractions and fractions above 1 are
        // accepted.
        Vec2 pivot;
        if (art_number(m->first, -kMaxArtPivot, kMaxArtPivot, pivot.x) &&
            art_number(m->second, -kMaxArtPivot, kMaxArtPivot, pivot.y))
            info.pivot = pivot;
        else
            problems.push_back("data-pivot: expected two fractions of the size from " +
                               std::to_string(static_cast<int>(-kMaxArtPivot)) + " to " +
                               std::to_string(static_cast<int>(kMaxArtPivot)) + ", got \"" +
                               escaped_excerpt(m->first + " " + m->second) + "\"");
    }
    return problems;
}

// Only files directly in the art folder are taken, and art with problems is still entered, with
// default values where needed.
void Content::load_art(std::vector<std::string>& errors) {
    const fs::path dir = m_root / "art";
    std::error_code ec;
    if (!fs::is_directory(dir)) return;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        if (e.path().extension() != ".svg") continue;
        std::ifstream in(e.path(), std::ios::binary);
        // Only the first 4096 bytes are read, so the root tag's attributes must lie within them.
        std::string head(4096, '\0');
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        // A shorter file fills only part of the buffer, and the rest would stay as NUL characters.
        // A file that cannot be opened gives an empty head and is reported as lacking data-size.
        head.resize(static_cast<std::size_t>(in.gcount()));
        ArtInfo info;
        info.file = e.path();
        for (const auto& p : read_art_attributes(head, info)) errors.push_back(display(e.path()) + ": " + p);
        m_art.emplace(e.path().stem().string(), std::move(info));
    }
}

const SceneEntry* Content::scene(int number) const {
    return number >= 0 && number < scene_count() ? &m_scenes[static_cast<std::size_t>(number)] : nullptr;
}

int Content::scene_number(std::string_view name) const {
    for (std::size_t i = 0; i < m_scenes.size(); ++i)
        if (m_scenes[i].name == name) return static_cast<int>(i);
    return -1;
}

// Null means either a number out of range or an unreadable file; scene(number) tells the two
// apart.
const json* Content::scene_json(int number) const {
    return number >= 0 && number < scene_count() ? m_scene_json[static_cast<std::size_t>(number)].get() : nullptr;
}

// True for an unreadable template as well. The map's std::less<> lets a string_view be looked up
// without building a string.
bool Content::has_template(std::string_view name) const { return m_templates.find(name) != m_templates.end(); }

const json* Content::template_json(std::string_view name) const {
    auto it = m_templates.find(name);
    return it == m_templates.end() ? nullptr : it->second.second.get();
}

fs::path Content::template_file(std::string_view name) const {
    auto it = m_templates.find(name);
    return it == m_templates.end() ? fs::path() : it->second.first;
}

// The names come out sorted, as the map keeps them, and include templates whose JSON could not be
// read.
std::vector<std::string> Content::template_names() const {
    std::vector<std::string> out;
    for (const auto& [n, v] : m_templates) out.push_back(n);
    return out;
}

bool Content::has_frame(std::string_view name) const { return m_frames.find(name) != m_frames.end(); }

// Frames follow the template rules: null for an unknown name and for a broken file, with has_frame
// to tell which.
const json* Content::frame_json(std::string_view name) const {
    auto it = m_frames.find(name);
    return it == m_frames.end() ? nullptr : it->second.second.get();
}

fs::path Content::frame_file(std::string_view name) const {
    auto it = m_frames.find(name);
    return it == m_frames.end() ? fs::path() : it->second.first;
}

const ArtInfo* Content::art(std::string_view name) const {
    auto it = m_art.find(name);
    return it == m_art.end() ? nullptr : &it->second;
}

// Relies on the sort done in load.
bool Content::has_sound(std::string_view name) const {
    return std::binary_search(m_sounds.begin(), m_sounds.end(), name);
}

}  // namespace nk
