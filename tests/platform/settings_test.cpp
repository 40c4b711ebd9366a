/*
 * Checks how an integer key-value store is saved, loaded and recovered, using real files in a
 * temporary folder. Tests usually write a two-save history, so that the file holds the current
 * values and its .bak the older ones, then damage, remove or replace one of them, load again, and
 * compare both the values and the text printed on standard error. FailingOps sits between the
 * store and the file system to make a chosen step fail and to record the order of the steps. The
 * last two tests cover moving a store from an old place to a new one.
 */
#include "platform/settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace nk {
namespace {

namespace fs = std::filesystem;
using Values = std::map<std::string, int, std::less<>>;

// A fresh folder per test, removed afterwards.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the trailing XXXXXX in place, so the template must be a writable
        // string, and it holds the real folder name only after the call.
        std::string tmpl = (fs::temp_directory_path() / "nk-settings-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        m_dir = tmpl;
        m_file = m_dir / "settings.json";
        m_backup = m_dir / "settings.json.bak";
    }
    void TearDown() override {
        // With an error code, remove_all reports a failed clean-up there instead of throwing out
        // of TearDown.
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    static void write_text(const fs::path& file, const std::string& text) {
        // Binary mode and a std::string keep the bytes exactly as given, NUL included, which the
        // damaged contents rely on.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << text;
    }
    static std::string read_text(const fs::path& file) {
        // A file that cannot be opened reads as an empty string; no error is raised.
        std::ifstream in(file, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Loads `file` and returns what it printed on standard error.
    static std::string load_capturing(const fs::path& file, Values& out, FileOps& ops = FileOps::real()) {
        ::testing::internal::CaptureStderr();
        // The constructor does the loading, so it has to run while the capture is open. Gtest
        // allows one stderr capture at a time, so a caller must close its own before coming here.
        Settings s(file, ops);
        out = s.values();
        return ::testing::internal::GetCapturedStderr();
    }

    fs::path m_dir;
    fs::path m_file;
    fs::path m_backup;
};

// The three sets differ in level, points and wepid, so a comparison tells which save was loaded.
// "s2" and "g2" each belong to a single set and would show up as leftovers if values of two saves
// were mixed.
const Values kOlder = {{"begin", 1}, {"level", 6}, {"points", 40}, {"wepid", 1}};
const Values kCurrent = {{"begin", 1}, {"level", 11}, {"points", 230}, {"wepid", 6}, {"s2", 1}};
const Values kNewer = {{"begin", 1}, {"level", 16}, {"points", 310}, {"wepid", 9}, {"g2", 1}};

// Leaves `file` holding `current` and its backup holding `older`, through real saves.
void save_history(const fs::path& file, const Values& older, const Values& current) {
    // Both files go first because tests call this in loops: a damaged leftover would make the
    // store load with a fallback, and the next save would then treat the backup differently.
    fs::remove(file);
    fs::remove(file.string() + ".bak");
    Settings s(file);
    for (const auto* values : {&older, &current}) {
        // Without this, keys found only in the older set would be saved with the current one.
        s.delete_all();
        for (const auto& [k, v] : *values) s.set(k, v);
        // A failed ASSERT returns from this helper only; the calling test carries on.
        ASSERT_TRUE(s.save());
    }
}

// Passes every step to the real file system except the ones told to fail; records the
// steps it was asked for.
class FailingOps : public FileOps {
public:
    enum class Step { none, read, write, flush_file, copy, rename, flush_dir };

    // Read at the time of each call, so a test can load normally, switch a failure on for one save
    // and switch it off again.
    Step fail = Step::none;
    fs::path fail_read_of;  // read fails only for this path when set
    std::vector<std::string> calls;

    bool read_all(const fs::path& file, std::string& out) override {
        // Reads are not added to `calls`, which therefore lists only the steps that change or
        // flush something.
        if (fail == Step::read && (fail_read_of.empty() || file == fail_read_of)) return false;
        return FileOps::read_all(file, out);
    }
    bool write_all(const fs::path& file, const std::string& data) override {
        // Recorded before the failure is decided, so a failed step is listed too. File names alone
        // are kept because the folder name changes from run to run.
        calls.push_back("write " + file.filename().string());
        // A failed write may still leave half a file behind.
        if (fail == Step::write) {
            FileOps::write_all(file, data.substr(0, data.size() / 2));
            return false;
        }
        return FileOps::write_all(file, data);
    }
    bool flush_file(const fs::path& file) override {
        calls.push_back("flush " + file.filename().string());
        // When told to fail, the && stops before the real call, so nothing is flushed. rename and
        // flush_dir work the same way, and a failed rename leaves both names as they were.
        return fail != Step::flush_file && FileOps::flush_file(file);
    }
    bool copy(const fs::path& from, const fs::path& to) override {
        calls.push_back("copy " + from.filename().string() + " " + to.filename().string());
        if (fail == Step::copy) {
            std::string data;
            FileOps::read_all(from, data);
            FileOps::write_all(to, data.substr(0, data.size() / 2));
            return false;
        }
        return FileOps::copy(from, to);
    }
    bool rename(const fs::path& from, const fs::path& to) override {
        calls.push_back("rename " + from.filename().string() + " " + to.filename().string());
        return fail != Step::rename && FileOps::rename(from, to);
    }
    bool flush_dir(const fs::path& dir) override {
        calls.push_back("flush dir " + dir.filename().string());
        return fail != Step::flush_dir && FileOps::flush_dir(dir);
    }
};

// Checks that `err` is exactly one line about `file` that mentions `reason` and ends
// with `then`.
void expect_one_line(const std::string& err, const fs::path& file, const std::string& reason, const std::string& then) {
    const std::string head = "settings: " + file.string() + ": ";
    const std::string tail = "; " + then + "\n";
    // rfind with position 0 can only match at the very start, which makes it a prefix test.
    EXPECT_EQ(err.rfind(head, 0), 0u) << err;
    EXPECT_NE(err.find(reason), std::string::npos) << "expected \"" << reason << "\" in: " << err;
    // Must stop here when the text is too short: the subtraction below would wrap around and
    // substr would throw.
    ASSERT_GE(err.size(), tail.size()) << err;
    EXPECT_EQ(err.substr(err.size() - tail.size()), tail) << err;
    // The tail already ends in a newline, so a count of one means that no second message came
    // before it.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

TEST(SettingsMemory, ReadsWritesAndSavesWithoutAFile) {
    Settings s;
    EXPECT_EQ(s.get("level"), 0);
    // Asked after the get() above, so this also shows that reading an absent key does not create
    // it.
    EXPECT_FALSE(s.has("level"));
    s.set("level", 11);
    s.set("level", -4);
    s.set("points", 0);
    EXPECT_EQ(s.get("level"), -4);
    EXPECT_TRUE(s.has("points"));  // present even when 0
    EXPECT_EQ(s.values(), (Values{{"level", -4}, {"points", 0}}));

    std::vector<Values> saved;
    // The listener copies the values at each save, so the two saves leave two snapshots, the
    // second taken after delete_all().
    s.set_save_listener([&](const Settings& store) { saved.push_back(store.values()); });
    EXPECT_TRUE(s.save());
    s.delete_all();
    EXPECT_FALSE(s.has("level"));
    EXPECT_EQ(s.get("points"), 0);
    EXPECT_TRUE(s.save());
    EXPECT_TRUE(s.file().empty());
    EXPECT_EQ(saved, (std::vector<Values>{{{"level", -4}, {"points", 0}}, {}}));
}

TEST_F(SettingsTest, SavedValuesComeBackExactlyAndTheFirstRunIsSilent) {
    // None of these folders exists yet, so save() has to create them before it can write.
    const fs::path file = m_dir / "not" / "yet" / "there" / "settings.json";
    // Covers both ends of the int range, a key with characters that JSON must escape, and a key
    // outside ASCII.
    const Values values = {{"min", INT_MIN},         {"max", INT_MAX}, {"zero", 0}, {"level", -4},
                           {"quote\"and\\slash", 7}, {"ключ", 3},      {"", 5}};
    Values loaded;
    ::testing::internal::CaptureStderr();
    {
        Settings s(file);
        EXPECT_TRUE(s.values().empty());
        for (const auto& [k, v] : values) s.set(k, v);
        EXPECT_TRUE(s.save());
    }
    // A missing file with no backup beside it counts as a first run and prints nothing; a missing
    // file that has a backup is reported, as WithoutAGoodBackupLoadingStartsEmpty checks.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(load_capturing(file, loaded), "");
    EXPECT_EQ(loaded, values);
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
}

TEST_F(SettingsTest, EachSaveKeepsThePreviousFileAsTheBackup) {
    save_history(m_file, kOlder, kCurrent);
    Values values;
    EXPECT_EQ(load_capturing(m_file, values), "");
    EXPECT_EQ(values, kCurrent);
    // Putting the backup in the file's place shows that it is a complete store which loads by
    // itself.
    fs::rename(m_backup, m_file);
    load_capturing(m_file, values);
    EXPECT_EQ(values, kOlder);
}

TEST_F(SettingsTest, SaveFlushesTheNewFileBeforeRenamingAndTheFolderAfter) {
    save_history(m_file, kOlder, kCurrent);
    FailingOps ops;
    Settings s(m_file, ops);
    s.set("level", 21);
    ASSERT_TRUE(s.save());
    // The order matters. The new data is flushed before the rename, so the final name never points
    // at unwritten bytes; the old file is copied before the rename replaces it; the folder is
    // flushed last, so that the rename itself lasts. The exact match also shows that loading an
    // intact file triggers none of these steps.
    EXPECT_EQ(ops.calls, (std::vector<std::string>{"write settings.json.tmp", "flush settings.json.tmp",
                                                   "copy settings.json settings.json.bak",
                                                   "rename settings.json.tmp settings.json",
                                                   "flush dir " + m_dir.filename().string()}));
}

// `content` is written to the file byte for byte, and `reason` is a part of the message expected
// for it.
struct Damage {
    const char* name;
    std::string content;
    const char* reason;
};

std::string file_with(const std::string& values, const std::string& extra = "") {
    // Built as plain text so that `values` can hold what a JSON object could not, such as
    // duplicate keys or invalid bytes. `extra` lands after the checksum and has to bring its own
    // leading comma. The checksum is not computed from `values`, so cases built here rely on the
    // other checks reporting first.
    return R"({"format": "nagekiri-settings", "version": 1, "values": )" + values + R"(, "checksum": "00000000")" +
           extra + "}";
}

TEST_F(SettingsTest, DamagedFileFallsBackToTheBackupWithOneLine) {
    const std::string good = Settings::serialise(kCurrent);
    std::string edited = good;
    // points goes from 230 to 231: still valid JSON and still an integer, so only the checksum can
    // give the change away.
    edited.replace(edited.find("230"), 3, "231");
    std::string bad_sum = good;
    // 13 is the length of the searched text, so `sum` is the first character of the checksum
    // itself. This needs serialise() to put exactly one space after the colon.
    const auto sum = bad_sum.find("\"checksum\": \"") + 13;
    // A '0' becomes '1' and anything else becomes '0', so the character changes whatever it was.
    bad_sum[sum] = bad_sum[sum] == '0' ? '1' : '0';

    // 2147483648 is INT_MAX + 1 and -2147483649 is INT_MIN - 1, the nearest values that do not
    // fit. 1.0 is refused although it is whole. The very long integer is expected to fail the
    // integer check, while 1e400, beyond the range of a double, is expected to fail as invalid
    // JSON.
    const std::vector<Damage> cases = {
        {"empty", "", "empty file"},
        {"blank", " \n\t ", "empty file"},
        {"garbage", std::string("\x00\xff\x13garbage\n", 11), "not valid JSON at byte"},
        {"bad utf-8 key", file_with("{\"\xff\": 1}"), "not valid JSON at byte"},
        {"trailing junk", good + "}", "not valid JSON at byte"},
        {"array", "[1, 2, 3]", "expected a JSON object at the top level, found [1,2,3]"},
        {"number", "42", "expected a JSON object at the top level"},
        {"wrong format", R"({"format": "other", "version": 1, "values": {}, "checksum": "0"})",
         "\"format\": expected \"nagekiri-settings\", found \"other\""},
        {"no format", R"({"version": 1, "values": {}, "checksum": "0"})", "\"format\": expected"},
        {"newer version", R"({"format": "nagekiri-settings", "version": 2, "values": {}, "checksum": "0"})",
         "\"version\": expected 1, found 2"},
        {"version as text", R"({"format": "nagekiri-settings", "version": "1", "values": {}, "checksum": "0"})",
         "\"version\": expected 1, found \"1\""},
        {"values array", file_with("[1]"), "\"values\": expected an object of integers, found [1]"},
        {"no values", R"({"format": "nagekiri-settings", "version": 1, "checksum": "0"})",
         "\"values\": expected an object of integers, found nothing"},
        {"no checksum", R"({"format": "nagekiri-settings", "version": 1, "values": {}})",
         "\"checksum\": expected a string"},
        {"numeric checksum", R"({"format": "nagekiri-settings", "version": 1, "values": {}, "checksum": 5})",
         "\"checksum\": expected a string"},
        {"unknown key", file_with("{}", R"(, "extra": 1)"), "unexpected key \"extra\" at the top level"},
        {"fraction", file_with(R"({"level": 1.5})"), "\"values\".\"level\": expected a 32-bit integer, found 1.5"},
        {"whole float", file_with(R"({"level": 1.0})"), "\"values\".\"level\": expected a 32-bit integer"},
        {"text value", file_with(R"({"level": "7"})"), "\"values\".\"level\": expected a 32-bit integer, found \"7\""},
        {"bool value", file_with(R"({"level": true})"), "found true"},
        {"null value", file_with(R"({"level": null})"), "found null"},
        {"object value", file_with(R"({"level": {"a": 1}})"), "found {\"a\":1}"},
        {"just over 32 bits", file_with(R"({"level": 2147483648})"), "found 2147483648"},
        {"just under 32 bits", file_with(R"({"level": -2147483649})"), "found -2147483649"},
        {"past 64 bits", file_with(R"({"level": 99999999999999999999999})"), "expected a 32-bit integer"},
        {"past double", file_with(R"({"level": 1e400})"), "not valid JSON (number overflow"},
        {"duplicate value key", file_with(R"({"level": 1, "points": 2, "level": 3})"),
         "duplicate key \"level\" in \"values\""},
        {"duplicate top key", file_with("{}", R"(, "format": "nagekiri-settings")"),
         "duplicate key \"format\" at the top level"},
        {"edited value", edited, "checksum mismatch"},
        {"edited checksum", bad_sum, "checksum mismatch"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilt for each case, so that no case starts from the damage of the one before.
        save_history(m_file, kOlder, kCurrent);
        write_text(m_file, c.content);
        Values values;
        const std::string err = load_capturing(m_file, values);
        EXPECT_EQ(values, kOlder);
        expect_one_line(err, m_file, c.reason, "using the backup");
    }
}

TEST_F(SettingsTest, FileTruncatedAtAnyLengthFallsBackToTheBackup) {
    save_history(m_file, kOlder, kCurrent);
    std::string full = read_text(m_file);
    while (!full.empty() && std::isspace(static_cast<unsigned char>(full.back()))) full.pop_back();
    // Guards the loop below, which would pass without testing anything if the file were empty.
    ASSERT_GT(full.size(), 20u);
    // Any shorter piece lacks the closing brace, so it cannot be valid JSON. The history is
    // written once, before the loop, so the test also needs loading to leave the backup untouched.
    for (std::size_t len = 0; len < full.size(); ++len) {
        SCOPED_TRACE(len);
        write_text(m_file, full.substr(0, len));
        Values values;
        const std::string err = load_capturing(m_file, values);
        EXPECT_EQ(values, kOlder);
        expect_one_line(err, m_file, len == 0 ? "empty file" : "not valid JSON", "using the backup");
    }
    write_text(m_file, full);  // only the final newline gone: still good
    Values values;
    EXPECT_EQ(load_capturing(m_file, values), "");
    EXPECT_EQ(values, kCurrent);
}

TEST_F(SettingsTest, WithoutAGoodBackupLoadingStartsEmpty) {
    Values values;
    {
        // The blocks share their files and must stay in this order: the "{" written here is still
        // the damaged file in the second block, and the cut backup of the second is still there in
        // the third.
        SCOPED_TRACE("damaged, no backup");
        write_text(m_file, "{");
        const std::string err = load_capturing(m_file, values);
        EXPECT_TRUE(values.empty());
        expect_one_line(err, m_file, "not valid JSON", "there is no backup, starting with empty settings");
    }
    {
        SCOPED_TRACE("damaged, backup damaged too");
        write_text(m_backup, Settings::serialise(kOlder).substr(0, 30));
        const std::string err = load_capturing(m_file, values);
        EXPECT_TRUE(values.empty());
        // The first line is about the file and the second about the backup. Without a newline,
        // npos + 1 wraps to 0, the first part is empty and its check fails.
        const auto split = err.find('\n') + 1;
        expect_one_line(err.substr(0, split), m_file, "not valid JSON", "trying the backup");
        expect_one_line(err.substr(split), m_backup, "not valid JSON", "starting with empty settings");
    }
    {
        SCOPED_TRACE("missing, backup damaged");
        fs::remove(m_file);
        const std::string err = load_capturing(m_file, values);
        EXPECT_TRUE(values.empty());
        const auto split = err.find('\n') + 1;
        expect_one_line(err.substr(0, split), m_file, "missing", "trying the backup");
        expect_one_line(err.substr(split), m_backup, "not valid JSON", "starting with empty settings");
    }
    {
        SCOPED_TRACE("missing, backup good");
        write_text(m_backup, Settings::serialise(kOlder));
        const std::string err = load_capturing(m_file, values);
        EXPECT_EQ(values, kOlder);
        expect_one_line(err, m_file, "missing", "using the backup");
    }
}

TEST_F(SettingsTest, UnreadableFileFallsBackToTheBackup) {
    save_history(m_file, kOlder, kCurrent);
    FailingOps ops;
    ops.fail = FailingOps::Step::read;
    // Limits the failure to the main file; with this path left empty the backup could not be read
    // either.
    ops.fail_read_of = m_file;
    Values values;
    const std::string err = load_capturing(m_file, values, ops);
    EXPECT_EQ(values, kOlder);
    expect_one_line(err, m_file, "cannot be read", "using the backup");
}

TEST_F(SettingsTest, FolderInPlaceOfTheFileIsReportedAndSavesFailQuietly) {
    save_history(m_file, kOlder, kCurrent);
    fs::remove(m_file);
    fs::create_directory(m_file);
    ::testing::internal::CaptureStderr();
    Settings s(m_file);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.values(), kOlder);
    expect_one_line(err, m_file, "is a directory", "using the backup");

    s.set("level", 21);
    ::testing::internal::CaptureStderr();
    // A regular file cannot be renamed over a directory, so the save fails, but the new level
    // stays in memory for a later attempt.
    EXPECT_FALSE(s.save());
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.get("level"), 21);
    EXPECT_TRUE(fs::is_directory(m_file));
    Values values;
    load_capturing(m_file, values);
    EXPECT_EQ(values, kOlder);  // the backup was not replaced by the folder

    // With the folder gone the same store saves normally, so the earlier failure has left no
    // lasting mark on it.
    fs::remove(m_file);
    EXPECT_TRUE(s.save());
    load_capturing(m_file, values);
    EXPECT_EQ(values, s.values());
}

TEST_F(SettingsTest, SaveAfterFallingBackKeepsTheGoodBackup) {
    save_history(m_file, kOlder, kCurrent);
    write_text(m_file, "damaged");
    ::testing::internal::CaptureStderr();
    Settings s(m_file);
    ::testing::internal::GetCapturedStderr();
    s.set("level", 21);
    // This save must not copy the damaged file over the backup, as an ordinary save would, or the
    // last good values would be lost.
    ASSERT_TRUE(s.save());

    Values values;
    EXPECT_EQ(load_capturing(m_file, values), "");
    EXPECT_EQ(values, s.values());
    // Damaging the file again forces the next load to use the backup, which shows what it holds.
    write_text(m_file, "damaged again");
    load_capturing(m_file, values);
    EXPECT_EQ(values, kOlder);
}

// A backup that cannot be kept (here a folder in its place) is said once; the saves go on.
TEST_F(SettingsTest, ABackupThatCannotBeKeptDoesNotStopTheSaves) {
    save_history(m_file, kOlder, kCurrent);
    fs::remove(m_backup);
    fs::create_directory(m_backup);
    Settings s(m_file);
    std::string err;
    // The messages of both saves are collected in `err`, so the single-line check after the loop
    // proves that the second save stayed silent.
    for (int level : {21, 22}) {
        s.set("level", level);
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(s.save());
        err += ::testing::internal::GetCapturedStderr();
        Values values;
        EXPECT_EQ(load_capturing(m_file, values), "");
        EXPECT_EQ(values, s.values());
    }
    expect_one_line(err, m_file, "cannot keep the backup " + m_backup.string(), "saving without it");
    EXPECT_TRUE(fs::is_directory(m_backup));
    EXPECT_FALSE(fs::exists(m_backup.string() + ".tmp"));
}

// The first save would replace a damaged store: its bytes are kept beside it first.
TEST_F(SettingsTest, ADamagedStoreIsKeptBesideItBeforeAnySave) {
    save_history(m_file, kOlder, kCurrent);
    const std::string truncated = read_text(m_file).substr(0, 60);
    write_text(m_file, truncated);
    // Cut at a different length from the main file, so the two kept copies cannot be mistaken for
    // each other.
    const std::string backup_damage = Settings::serialise(kOlder).substr(0, 30);
    write_text(m_backup, backup_damage);
    ::testing::internal::CaptureStderr();
    Settings s(m_file);
    const std::string err = ::testing::internal::GetCapturedStderr();
    const auto split = err.find('\n') + 1;
    expect_one_line(err.substr(0, split), m_file, "; kept a copy as " + m_file.string() + ".damaged",
                    "trying the backup");
    expect_one_line(err.substr(split), m_backup, "; kept a copy as " + m_backup.string() + ".damaged",
                    "starting with empty settings");
    s.set("level", 3);
    ASSERT_TRUE(s.save());
    // Two saves are needed to put both damaged files at risk: the first replaces the main file,
    // and the second copies that new file over the backup.
    ASSERT_TRUE(s.save());
    EXPECT_EQ(read_text(m_file.string() + ".damaged"), truncated);
    EXPECT_EQ(read_text(m_backup.string() + ".damaged"), backup_damage);
}

// Far past any real store: refused with a line, not minutes of work.
TEST_F(SettingsTest, StoresPastTheLimitsAreRefused) {
    Values many;
    // Keys k0 to k10000 make 10001, one over the limit; erasing k0 further down leaves exactly
    // 10000, which must still be accepted.
    for (int i = 0; i < 10'001; ++i) many["k" + std::to_string(i)] = i;
    // The cases go straight to parse(), without a file. The last one is 5 MiB of spaces before a
    // plain "{}", so its size is reported before its content.
    const struct {
        const char* name;
        std::string text;
        const char* reason;
    } cases[] = {
        {"too many keys", Settings::serialise(many), "\"values\": 10001 keys, at most 10000"},
        {"too deep", file_with("{\"a\": " + std::string(100'000, '[') + std::string(100'000, ']') + "}"),
         "nested deeper than 64 levels"},
        {"too large", std::string(5u << 20, ' ') + "{}", "too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Values values;
        std::string error;
        EXPECT_FALSE(Settings::parse(c.text, values, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    many.erase("k0");
    Values values;
    std::string error;
    EXPECT_TRUE(Settings::parse(Settings::serialise(many), values, error)) << error;
    EXPECT_EQ(values, many);
}

// Whichever step fails, the file holds exactly the old or exactly the new values, the
// store keeps the new ones, and the next save puts them on disk.
TEST_F(SettingsTest, FailedSaveLeavesOldOrNewValuesOnDisk) {
    using Step = FailingOps::Step;
    // Writing, flushing and renaming fail before the file is replaced, so the current values
    // remain. The folder flush comes after the rename, so the newer values are already in place
    // although save() returns false. The copy step is absent because a backup that cannot be kept
    // does not fail a save.
    const struct {
        Step step;
        const char* name;
        const Values* on_disk;
    } cases[] = {
        {Step::write, "write", &kCurrent},
        {Step::flush_file, "flush file", &kCurrent},
        {Step::rename, "rename", &kCurrent},
        {Step::flush_dir, "flush dir", &kNewer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        save_history(m_file, kOlder, kCurrent);
        FailingOps ops;
        Settings s(m_file, ops);
        int listened = 0;
        s.set_save_listener([&](const Settings&) { ++listened; });
        s.delete_all();
        for (const auto& [k, v] : kNewer) s.set(k, v);

        // Set only now, after the store has loaded and taken its new values, so the failure hits
        // the save alone.
        ops.fail = c.step;
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(s.save());
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find("save failed"), std::string::npos) << err;
        // The listener is called once even though the save failed.
        EXPECT_EQ(listened, 1);
        EXPECT_EQ(s.values(), kNewer);

        Values values;
        // Loads through the real file operations; no output means that the file is whole and
        // passes its checks, not a half-written one.
        EXPECT_EQ(load_capturing(m_file, values), "");
        EXPECT_EQ(values, *c.on_disk);

        ops.fail = Step::none;
        // Nothing was set since the failed attempt, so save() must write again without waiting for
        // a change.
        EXPECT_TRUE(s.save());
        EXPECT_EQ(load_capturing(m_file, values), "");
        EXPECT_EQ(values, kNewer);
    }
}

}  // namespace

namespace {

// A fresh folder, removed with what is in it.
struct TempDir {
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "nk-adopt-XXXXXX").string();
        // If no folder could be made, m_path stays empty.
        if (::mkdtemp(tmpl.data())) m_path = tmpl;
    }
    ~TempDir() {
        // The error code also keeps remove_all from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

}  // namespace

TEST(AdoptOldStoreTest, AStoreInTheOldPlaceMovesOnceWithItsBackup) {
    TempDir dir;
    const fs::path old_dir = dir.path() / "Nagekiri" / "Nagekiri";
    const fs::path new_dir = dir.path() / "nagekiri";
    fs::create_directories(old_dir);
    // The new folder exists but holds no store; what decides is the settings file, not its folder.
    fs::create_directories(new_dir);
    {
        Settings s(old_dir / "settings.json");
        s.set("level", 16);
        ASSERT_TRUE(s.save());
        s.set("level", 21);
        ASSERT_TRUE(s.save());  // the first save is the backup now
    }
    std::string note;
    ASSERT_TRUE(adopt_old_store(old_dir / "settings.json", new_dir / "settings.json", note));
    EXPECT_NE(note.find(old_dir.string()), std::string::npos) << note;
    EXPECT_EQ(Settings(new_dir / "settings.json").get("level"), 21);
    EXPECT_TRUE(fs::exists(new_dir / "settings.json.bak"));
    EXPECT_FALSE(fs::exists(old_dir / "settings.json"));

    // Once there is a store in the new place, nothing moves again, even a newer old one.
    {
        Settings again(old_dir / "settings.json");
        again.set("level", 31);
        ASSERT_TRUE(again.save());
    }
    EXPECT_FALSE(adopt_old_store(old_dir / "settings.json", new_dir / "settings.json", note));
    // `note` still held the text of the first move, so being empty here shows that the call clears
    // it when there is nothing to do.
    EXPECT_TRUE(note.empty());
    EXPECT_EQ(Settings(new_dir / "settings.json").get("level"), 21);
    EXPECT_TRUE(fs::exists(old_dir / "settings.json"));
}

TEST(AdoptOldStoreTest, AFailedCopyKeepsTheOldStoreAndLeavesNoHalfNewOne) {
    TempDir dir;
    {
        Settings s(dir.path() / "old.json");
        s.set("level", 6);
        ASSERT_TRUE(s.save());
    }
    // Leaves part of a file at the target and then reports failure, like a copy that is
    // interrupted halfway.
    struct FailingCopy : FileOps {
        bool copy(const fs::path& from, const fs::path& to) override {
            FileOps::write_all(to, "{\"half");
            (void)from;
            return false;
        }
    } ops;
    std::string note;
    EXPECT_FALSE(adopt_old_store(dir.path() / "old.json", dir.path() / "new.json", note, ops));
    // Both outcomes return false, and the note tells them apart: it has text after a failed move
    // and is empty when no move was due.
    EXPECT_FALSE(note.empty());
    // A half-copied file left here would count as a store in the new place, and later calls would
    // then refuse to move the old one.
    EXPECT_FALSE(fs::exists(dir.path() / "new.json"));
    EXPECT_EQ(Settings(dir.path() / "old.json").get("level"), 6);
}

}  // namespace nk
