/*
 * Runs the log file and the crash report in child processes, because one takes over standard error
 * and the other ends in a fatal signal. The parent matches what the child still printed, then
 * reads the files it left in a temporary folder.
 */
#include "platform/sdl/logging.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include <unistd.h>

using namespace nk;
namespace fs = std::filesystem;

namespace {

fs::path fresh_folder() {
    // mkdtemp writes the unique name over the X's in place, so it needs a string it may change.
    std::string tmpl = (fs::temp_directory_path() / "nk-log-XXXXXX").string();
    EXPECT_NE(::mkdtemp(tmpl.data()), nullptr);
    return tmpl;
}

// A file that cannot be opened reads as an empty text, which fails the searches made in it.
std::string read(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(LoggingTest, StandardErrorAndSdlsLogGoToTheFileWhichStaysSmall) {
    const fs::path dir = fresh_folder();
    const fs::path file = dir / "nagekiri.log";
    // 2001 characters against the limit of 1000 passed below. The temporary stream closes at the
    // end of the statement, so the text is on disk before the fork.
    std::ofstream(file) << std::string(2000, 'x') << '\n';  // a long log of earlier runs
    GTEST_FLAG_SET(death_test_style, "fast");  // a fork: the child writes into this test's folder
    // In a child: the log takes over standard error for the rest of the process.
    EXPECT_EXIT(
        {
            start_log_file(file, 1000);
            std::cerr << "a line of the game\n";
            SDL_Log("a line of SDL's %d", 2);
            std::cerr.flush();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "a line of the game\na line of SDL's 2\n");
    const std::string log = read(file);
    EXPECT_NE(log.find("a line of the game"), std::string::npos) << log;
    EXPECT_NE(log.find("a line of SDL's 2"), std::string::npos) << log;
    EXPECT_EQ(log.find("xxxx"), std::string::npos) << "the old log moved aside";
    EXPECT_NE(read(file.string() + ".old").find("xxxx"), std::string::npos);
    fs::remove_all(dir);
}

TEST(LoggingTest, AFatalSignalWritesAReportWithABacktraceAndSaysWhere) {
    const fs::path dir = fresh_folder();
    const fs::path report = dir / "crash-report.txt";
    GTEST_FLAG_SET(death_test_style, "fast");  // a fork: the child writes into this test's folder
    // The child must still die of SIGSEGV itself after writing the report; a plain exit would fail
    // here.
    EXPECT_EXIT(
        {
            write_crash_reports_to(report);
            std::raise(SIGSEGV);
        },
        ::testing::KilledBySignal(SIGSEGV), "a report for the developers is in .*crash-report.txt");
    const std::string text = read(report);
    EXPECT_NE(text.find("stopped on signal SEGV"), std::string::npos) << text;
    EXPECT_NE(text.find("backtrace:\n"), std::string::npos) << text;
    EXPECT_GT(std::count(text.begin(), text.end(), '\n'), 3) << text;
    fs::remove_all(dir);
}
