#include "platform/settings.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <set>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

namespace nk {

namespace fs = std::filesystem;
using Values = std::map<std::string, int, std::less<>>;

constexpr std::string_view kFormatName = "nagekiri-settings";
constexpr int kFormatVersion = 1;
// The game keeps well under a hundred keys; a store far past these is not its own.
constexpr std::size_t kMaxKeys = 10'000;
constexpr std::size_t kMaxBytes = 4u << 20;

// ---------------------------------------------------------------------------------------
// POSIX file steps

namespace {

bool write_fd(int fd, const std::string& data) {
    const char* p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

bool fsync_path(const fs::path& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    // Some file systems cannot sync a directory at all; there is nothing better to do.
    if (!ok && errno == EINVAL && (flags & O_DIRECTORY)) ok = true;
    return ::close(fd) == 0 && ok;
}

}  // namespace

bool FileOps::read_all(const fs::path& file, std::string& out) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::string data;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        data.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    out = std::move(data);
    return true;
}

bool FileOps::write_all(const fs::path& file, const std::string& data) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool ok = write_fd(fd, data);
    // close can report a deferred write error.
    return ::close(fd) == 0 && ok;
}

bool FileOps::flush_file(const fs::path& file) { return fsync_path(file, O_RDONLY); }

bool FileOps::rename(const fs::path& from, const fs::path& to) { return ::rename(from.c_str(), to.c_str()) == 0; }

bool FileOps::flush_dir(const fs::path& dir) { return fsync_path(dir, O_RDONLY | O_DIRECTORY); }

// Qualified calls: a seam that overrides copy should see one step, not four. The copy is
// written beside `to` and renamed over it, so a kill mid-copy never leaves `to` half written.
bool FileOps::copy(const fs::path& from, const fs::path& to) {
    std::string data;
    fs::path temp = to;
    temp += ".tmp";
    if (FileOps::read_all(from, data) && FileOps::write_all(temp, data) && FileOps::flush_file(temp) &&
        FileOps::rename(temp, to))
        return true;
    std::error_code ec;
    fs::remove(temp, ec);
    return false;
}

FileOps& FileOps::real() {
    static FileOps ops;
    return ops;
}

// ---------------------------------------------------------------------------------------
// File format
//
// {
//   "format": "nagekiri-settings",
//   "version": 1,
//   "values": { "begin": 1, "level": 6, ... },
//   "checksum": "<CRC-32 of the compact, key-sorted dump of values, 8 hex digits>"
// }

namespace {

constexpr std::array<std::uint32_t, 256> make_crc_table() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

std::uint32_t crc32(std::string_view data) {
    static constexpr auto table = make_crc_table();
    std::uint32_t c = 0xFFFFFFFFu;
    for (const char ch : data) c = table[(c ^ static_cast<unsigned char>(ch)) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::string hex8(std::uint32_t v) {
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08x", v);
    return buf;
}

// Keys are the game's own ASCII strings; should one ever be invalid UTF-8, it is saved
// with replacement characters rather than making every later save fail.
std::string canonical_dump(const nlohmann::json& values) {
    return values.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// What a value looked like, short enough for a one-line message.
std::string shown(const nlohmann::json& v) {
    std::string s = v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (s.size() > 40) s = s.substr(0, 37) + "...";
    return s;
}

// nlohmann's message without its "[json.exception...]" tag, line and column (the byte
// offset is given instead) and the echo of raw input, which may hold any bytes.
std::string json_reason(const char* what) {
    std::string s = what;
    if (const auto tag = s.find("] "); s.rfind("[json.exception", 0) == 0 && tag != std::string::npos)
        s.erase(0, tag + 2);
    if (const auto at = s.find(": "); s.rfind("parse error", 0) == 0 && at != std::string::npos) s.erase(0, at + 2);
    if (const auto echo = s.find("; last read"); echo != std::string::npos) s.erase(echo);
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) c = '?';
    return s;
}

std::string json_quoted(std::string_view key) {
    return nlohmann::json(key).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// nlohmann keeps the last of two equal keys without a word; a save never writes
// duplicates, so one means the file was edited or damaged.
class DuplicateKeyCheck {
public:
    bool operator()(int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
        using E = nlohmann::json::parse_event_t;
        // A store is two levels deep; anything far deeper is dropped unread, so nothing
        // walks it recursively (a message that shows a value would).
        if (depth > kMaxDepth) {
            if (m_error.empty()) m_error = "nested deeper than " + std::to_string(kMaxDepth) + " levels";
            return false;
        }
        switch (event) {
        case E::object_start:
            m_objects.push_back(
                {m_objects.empty() ? std::string("at the top level") : "in " + json_quoted(m_last_key), {}});
            break;
        case E::object_end:
            if (!m_objects.empty()) m_objects.pop_back();
            break;
        case E::key:
            if (parsed.is_string() && !m_objects.empty()) {
                m_last_key = parsed.get<std::string>();
                auto& [where, seen] = m_objects.back();
                if (!seen.insert(m_last_key).second && m_error.empty())
                    m_error = "duplicate key " + json_quoted(m_last_key) + " " + where;
            }
            break;
        default: break;
        }
        return true;
    }
    const std::string& error() const { return m_error; }

private:
    static constexpr int kMaxDepth = 64;
    struct Open {
        std::string where;
        std::set<std::string> seen;
    };
    std::vector<Open> m_objects;
    std::string m_last_key;
    std::string m_error;
};

bool read_int32(const nlohmann::json& v, int& out) {
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return false;
        out = static_cast<int>(u);
        return true;
    }
    if (v.is_number_integer()) {
        const auto i = v.get<std::int64_t>();
        if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) return false;
        out = static_cast<int>(i);
        return true;
    }
    return false;
}

bool check_shape(const nlohmann::json& doc, Values& out, std::string& error) {
    if (!doc.is_object()) {
        error = "expected a JSON object at the top level, found " + shown(doc);
        return false;
    }
    for (const auto& [key, value] : doc.items()) {
        if (key != "format" && key != "version" && key != "values" && key != "checksum") {
            error = "unexpected key " + json_quoted(key) + " at the top level";
            return false;
        }
    }
    const auto format = doc.find("format");
    if (format == doc.end() || !format->is_string() || format->get<std::string>() != kFormatName) {
        error = "\"format\": expected \"" + std::string(kFormatName) + "\"" +
                (format == doc.end() ? ", found nothing" : ", found " + shown(*format));
        return false;
    }
    const auto version = doc.find("version");
    int v = 0;
    if (version == doc.end() || !read_int32(*version, v) || v != kFormatVersion) {
        error = "\"version\": expected " + std::to_string(kFormatVersion) +
                (version == doc.end() ? ", found nothing" : ", found " + shown(*version));
        return false;
    }
    const auto values = doc.find("values");
    if (values == doc.end() || !values->is_object()) {
        error = "\"values\": expected an object of integers" +
                (values == doc.end() ? std::string(", found nothing") : ", found " + shown(*values));
        return false;
    }
    const auto checksum = doc.find("checksum");
    if (checksum == doc.end() || !checksum->is_string()) {
        error = "\"checksum\": expected a string of 8 hex digits" +
                (checksum == doc.end() ? std::string(", found nothing") : ", found " + shown(*checksum));
        return false;
    }

    if (values->size() > kMaxKeys) {
        error = "\"values\": " + std::to_string(values->size()) + " keys, at most " + std::to_string(kMaxKeys);
        return false;
    }
    Values parsed;
    for (const auto& [key, value] : values->items()) {
        int i = 0;
        if (!read_int32(value, i)) {
            error = "\"values\"." + json_quoted(key) + ": expected a 32-bit integer, found " + shown(value);
            return false;
        }
        parsed.emplace(key, i);
    }
    const std::string expected = hex8(crc32(canonical_dump(*values)));
    if (checksum->get<std::string>() != expected) {
        error = "checksum mismatch (\"checksum\" is " + shown(*checksum) + ", the values give \"" + expected + "\")";
        return false;
    }
    out = std::move(parsed);
    return true;
}

}  // namespace

std::string Settings::serialise(const Values& values) {
    // Iterating the map gives the keys in the same byte order nlohmann sorts them in, so
    // the ordered document's "values" dumps to exactly the canonical form.
    nlohmann::json sorted = nlohmann::json::object();
    for (const auto& [key, value] : values) sorted[key] = value;
    nlohmann::ordered_json doc;
    doc["format"] = kFormatName;
    doc["version"] = kFormatVersion;
    doc["values"] = nlohmann::ordered_json::object();
    // Appended in the map's order: the keys are unique already, and a lookup per key would
    // make a save quadratic in the number of keys.
    auto& listed = doc["values"].get_ref<nlohmann::ordered_json::object_t&>();
    listed.reserve(values.size());
    for (const auto& [key, value] : values) listed.emplace_back(key, value);
    doc["checksum"] = hex8(crc32(canonical_dump(sorted)));
    return doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

bool Settings::parse(const std::string& text, Values& out, std::string& error) {
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        error = "empty file";
        return false;
    }
    if (text.size() > kMaxBytes) {
        error = "too large: " + std::to_string(text.size()) + " bytes, at most " + std::to_string(kMaxBytes);
        return false;
    }
    DuplicateKeyCheck duplicates;
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(text, std::ref(duplicates));
    } catch (const nlohmann::json::parse_error& e) {
        error = "not valid JSON at byte " + std::to_string(e.byte) + " (" + json_reason(e.what()) + ")";
        return false;
    } catch (const nlohmann::json::exception& e) {
        // A number too large even for a double.
        error = "not valid JSON (" + json_reason(e.what()) + ")";
        return false;
    }
    if (!duplicates.error().empty()) {
        error = duplicates.error();
        return false;
    }
    return check_shape(doc, out, error);
}

// ---------------------------------------------------------------------------------------
// The store

namespace {

fs::path with_suffix(const fs::path& file, const char* suffix) {
    fs::path p = file;
    p += suffix;
    return p;
}

fs::path dir_of(const fs::path& file) {
    const fs::path dir = file.parent_path();
    return dir.empty() ? fs::path(".") : dir;
}

enum class Loaded { ok, missing, bad };

// Reads and checks one file; `error` says what was wrong when it is bad.
Loaded load_one(FileOps& ops, const fs::path& file, Values& out, std::string& error) {
    std::string text;
    if (!ops.read_all(file, text)) {
        std::error_code ec;
        const auto status = fs::status(file, ec);
        if (status.type() == fs::file_type::not_found) return Loaded::missing;
        if (status.type() == fs::file_type::directory)
            error = "is a directory, expected a settings file";
        else
            error = "cannot be read";
        return Loaded::bad;
    }
    return Settings::parse(text, out, error) ? Loaded::ok : Loaded::bad;
}

// The first save would replace a damaged file, and it may still hold what a person could
// recover by hand: a copy stays beside it. Returns what to add to the message.
std::string keep_damaged(FileOps& ops, const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return "";
    const fs::path copy = with_suffix(file, ".damaged");
    if (!ops.copy(file, copy)) return "; no copy of it could be kept";
    return "; kept a copy as " + copy.string();
}

void report(const fs::path& file, const std::string& what) {
    std::fprintf(stderr, "settings: %s: %s\n", file.c_str(), what.c_str());
}

}  // namespace

Settings::Settings() = default;

Settings::Settings(fs::path file, FileOps& ops) : m_file(std::move(file)), m_ops(&ops) { load(); }

void Settings::load() {
    try {
        std::string file_error;
        const Loaded main = load_one(*m_ops, m_file, m_values, file_error);
        if (main == Loaded::ok) {
            m_file_good = true;
            return;
        }
        m_values.clear();
        if (main == Loaded::bad) file_error += keep_damaged(*m_ops, m_file);
        const fs::path backup = with_suffix(m_file, ".bak");
        std::string backup_error;
        const Loaded bak = load_one(*m_ops, backup, m_values, backup_error);
        if (bak == Loaded::bad) backup_error += keep_damaged(*m_ops, backup);
        if (main == Loaded::missing && bak == Loaded::missing) return;  // first run
        if (main == Loaded::missing) file_error = "missing";
        if (bak == Loaded::ok) {
            report(m_file, file_error + "; using the backup");
            return;
        }
        m_values.clear();
        if (bak == Loaded::missing) {
            report(m_file, file_error + "; there is no backup, starting with empty settings");
            return;
        }
        report(m_file, file_error + "; trying the backup");
        report(backup, backup_error + "; starting with empty settings");
    } catch (const std::exception& e) {
        m_values.clear();
        report(m_file, std::string("cannot be loaded: ") + e.what() + "; starting with empty settings");
    }
}

int Settings::get(std::string_view key) const {
    const auto it = m_values.find(key);
    return it == m_values.end() ? 0 : it->second;
}

void Settings::set(std::string_view key, int value) {
    const auto it = m_values.find(key);
    if (it != m_values.end())
        it->second = value;
    else
        m_values.emplace(std::string(key), value);
}

bool Settings::has(std::string_view key) const { return m_values.find(key) != m_values.end(); }

void Settings::delete_all() { m_values.clear(); }

bool Settings::save() {
    bool ok = true;
    if (m_ops) {
        try {
            ok = write_file();
        } catch (const std::exception& e) {
            report(m_file, std::string("save failed: ") + e.what());
            ok = false;
        }
    }
    if (m_save_listener) m_save_listener(*this);
    return ok;
}

// Each step either leaves `m_file` untouched or, from the rename on, holding the new
// values in full; the backup is only ever a copy of a file known to be good.
bool Settings::write_file() {
    const fs::path dir = dir_of(m_file);
    const fs::path temp = with_suffix(m_file, ".tmp");
    const fs::path backup = with_suffix(m_file, ".bak");
    const auto fail = [&](const char* what) {
        report(m_file, std::string("save failed: ") + what);
        std::error_code ec;
        fs::remove(temp, ec);
        return false;
    };

    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return fail("cannot create the folder");
    if (!m_ops->write_all(temp, serialise(m_values))) return fail("cannot write the new file");
    if (!m_ops->flush_file(temp)) return fail("cannot flush the new file");
    // The backup is a second line of defence; without it the new file is still written
    // (a folder in its place would otherwise stop every save from then on).
    if (m_file_good && !m_ops->copy(m_file, backup) && !m_backup_reported) {
        report(m_file, "cannot keep the backup " + backup.string() + "; saving without it");
        m_backup_reported = true;
    }
    if (!m_ops->rename(temp, m_file)) return fail("cannot replace the file");
    m_file_good = true;
    if (!m_ops->flush_dir(dir)) {
        report(m_file, "save failed: cannot flush the folder");
        return false;
    }
    return true;
}

bool adopt_old_store(const fs::path& old_file, const fs::path& file, std::string& note, FileOps& ops) {
    note.clear();
    std::error_code ec;
    if (fs::exists(file, ec) || !fs::exists(old_file, ec)) return false;
    const fs::path old_backup = old_file.string() + ".bak";
    const fs::path backup = file.string() + ".bak";
    // The backup first: once the store itself is in place, nothing is moved again.
    if (fs::exists(old_backup, ec) && !fs::exists(backup, ec) && !ops.copy(old_backup, backup)) {
        note = "cannot copy " + old_backup.string() + " to " + backup.string();
        return false;
    }
    if (!ops.copy(old_file, file) || !ops.flush_dir(file.parent_path())) {
        note = "cannot copy " + old_file.string() + " to " + file.string();
        fs::remove(file, ec);
        return false;
    }
    // Only a store read back whole counts as moved; the old one stays otherwise.
    std::string a, b;
    if (!ops.read_all(file, a) || !ops.read_all(old_file, b) || a != b) {
        note = file.string() + " did not read back as " + old_file.string() + "; the old store is kept";
        fs::remove(file, ec);
        return false;
    }
    fs::remove(old_file, ec);
    fs::remove(old_backup, ec);
    note = "moved the saved game from " + old_file.parent_path().string() + " to " + file.parent_path().string();
    return true;
}

}  // namespace nk
