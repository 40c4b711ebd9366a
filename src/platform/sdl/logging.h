#pragma once

#include <filesystem>
#include <string>

namespace nk {

// The program's one log: everything written to standard error (the game's own lines and
// SDL's log, which is sent there) also goes to `file`. A file grown past `keep_bytes` from
// earlier runs is moved to `file`.old first, so the log stays small. Returns false, and
// logs to standard error only, when the file cannot be opened.
bool start_log_file(const std::filesystem::path& file, std::uintmax_t keep_bytes = 256 * 1024);

// On a fatal signal (segmentation fault, abort, bus or arithmetic error, illegal
// instruction) writes a short report with a backtrace to `report`, says on standard error
// where it is, and ends as the signal would have. The path is fixed here, so the handler
// needs no memory of its own.
void write_crash_reports_to(const std::filesystem::path& report);

// The game's folder under one of the player's base folders: $VARIABLE/nagekiri when the
// variable holds an absolute path, else ~/UNDER_HOME/nagekiri. Empty when neither can be found.
std::filesystem::path user_folder(const char* variable, const char* under_home);
// $XDG_STATE_HOME/nagekiri, else ~/.local/state/nagekiri: the log and crash reports.
inline std::filesystem::path state_folder() { return user_folder("XDG_STATE_HOME", ".local/state"); }
// $XDG_CONFIG_HOME/nagekiri, else ~/.config/nagekiri: the preferences.
inline std::filesystem::path config_folder() { return user_folder("XDG_CONFIG_HOME", ".config"); }

}  // namespace nk
