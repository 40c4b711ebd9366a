#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace nk {

// The file-system steps of a save, behind a seam so tests can make any step fail.
// The base class is the POSIX implementation; a test seam overrides a step and calls
// the base for the rest.
class FileOps {
public:
    virtual ~FileOps() = default;
    virtual bool read_all(const std::filesystem::path& file, std::string& out);  // false: missing/unreadable
    virtual bool write_all(const std::filesystem::path& file,
                           const std::string& data);  // create/truncate + write
    virtual bool flush_file(const std::filesystem::path& file);  // fsync the written file
    virtual bool rename(const std::filesystem::path& from, const std::filesystem::path& to);
    virtual bool flush_dir(const std::filesystem::path& dir);  // fsync the directory
    virtual bool copy(const std::filesystem::path& from, const std::filesystem::path& to);  // flushed too
    static FileOps& real();
};

// The player's persistent integers under string keys.
//
// On disk: `<file>` holds the current values, `<file>.bak` the values of the save
// before, and `<file>.tmp` is the scratch file a save writes first. A save never
// modifies `<file>` in place, so a failed or interrupted save leaves it holding exactly
// the old values or exactly the new ones. Loading takes the file, else the backup, else
// starts empty, printing one line on standard error for each fallback; a damaged file is
// first copied to `<file>.damaged` (or `<file>.bak.damaged`). Nothing here throws or stops
// the game.
class Settings {
public:
    Settings();  // memory only: save() keeps values, writes nothing
    explicit Settings(std::filesystem::path file, FileOps& ops = FileOps::real());  // loads at once

    int get(std::string_view key) const;  // a missing key reads 0
    void set(std::string_view key, int value);
    bool has(std::string_view key) const;
    void delete_all();

    // Makes every write so far durable. False if any step failed; the values in memory
    // are kept either way and the next save tries again.
    bool save();

    const std::map<std::string, int, std::less<>>& values() const { return m_values; }
    const std::filesystem::path& file() const { return m_file; }

    // Called after every save, failed or not, and also for a memory-only store.
    void set_save_listener(std::function<void(const Settings&)> fn) { m_save_listener = std::move(fn); }

    // The exact text a save writes for these values.
    static std::string serialise(const std::map<std::string, int, std::less<>>& values);
    // Parses a settings file's text; on failure returns false and sets `error` to what
    // was wrong and where inside the text.
    static bool parse(const std::string& text, std::map<std::string, int, std::less<>>& out, std::string& error);

private:
    void load();
    bool write_file();

    std::map<std::string, int, std::less<>> m_values;
    std::filesystem::path m_file;
    FileOps* m_ops = nullptr;  // null for a memory-only store
    // True while `m_file` is known to hold a good save; a damaged one must not become
    // the backup.
    bool m_file_good = false;
    bool m_backup_reported = false;  // a backup that cannot be kept is said once
    std::function<void(const Settings&)> m_save_listener;
};

// A store kept where an older version of the game kept it moves once to `file`, with its
// backup: only while `file` does not exist yet, and never so that a copy is lost (a failed
// move leaves the old files where they were). True when a store was moved; `note` then says
// from where, else holds why nothing moved when something went wrong.
bool adopt_old_store(const std::filesystem::path& old_file, const std::filesystem::path& file, std::string& note,
                     FileOps& ops = FileOps::real());

}  // namespace nk
