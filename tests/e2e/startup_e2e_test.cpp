// Starts the real garbwise program from a folder of its own, the way a user runs it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

struct ProgramRun {
    int exitCode = -1;
    std::string errors;
};

// Runs the program copied into folder, with standard error captured.
ProgramRun RunFrom(const fs::path& folder)
{
    fs::path program = folder / "garbwise";
    fs::copy_file(GARBWISE_PROGRAM, program, fs::copy_options::overwrite_existing);
    // No display: these runs check what the program says before and instead of its window.
    // A socket of its own, so that an editor running elsewhere on this machine is not found.
    std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM GARBWISE_INSTANCE_SOCKET='" +
                          (folder / "instance").string() + "' '" + program.string() + "' 2>&1 </dev/null";
    ProgramRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    std::array<char, 512> chunk;
    while (std::size_t n = std::fread(chunk.data(), 1, chunk.size(), pipe))
        run.errors.append(chunk.data(), n);
    int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(Program, WithoutItsLanguageFileNamesThePathAndEndsWithZero)
{
    testsupport::ScratchDir dir;
    ProgramRun run = RunFrom(dir.path());
    EXPECT_EQ(run.exitCode, 0);
    // The module folder as the program spells it: backslashes, ending in one.
    std::string expected = "Invalid file: " + testsupport::U8(dir.DevicePath()) + "english.lang.txt";
    EXPECT_NE(run.errors.find(expected), std::string::npos) << run.errors;
}

TEST(Program, WithoutADisplaySaysSoAndEndsWithOne)
{
    testsupport::ScratchDir dir;
    fs::copy_file(GARBWISE_LANGUAGE_FILE, dir / "english.lang.txt");
    ProgramRun run = RunFrom(dir.path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errors.find("Invalid file"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("garbwise: cannot open the editor's window: no display"), std::string::npos)
        << run.errors;
}

} // namespace
