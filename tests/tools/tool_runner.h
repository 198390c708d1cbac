// Runs one of the tool programs as a user would, and collects what it printed and its exit code.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/surface.h"
#include "support/test_support.h"

namespace toolstest {

// A part of a picture; pixels beyond its edges are 0.
inline gdi::Surface Crop(const gdi::Surface& s, int left, int top, int width, int height)
{
    gdi::Surface out(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out.At(x, y) = s.Contains(left + x, top + y) ? s.At(left + x, top + y) : 0;
    return out;
}

// The clean skin of the checker's tests (tests/inputs/tools/clean.skin.txt, one text replaced
// when asked) written as the device's UTF-16 with CR LF into folder under name, beside its icon.
inline std::filesystem::path WriteCleanSkin(const std::filesystem::path& folder, const std::string& name,
                                            const std::string& replace = "", const std::string& with = "");

struct RunResult {
    int status = -1; // exit code; -1 when the program did not exit normally
    std::string out;
    std::string err;
};

inline std::string Slurp(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// env: extra NAME=value settings, or NAME= to remove a variable. stdoutPath: where standard
// output goes instead of the collected text (such as /dev/full); out is then empty.
inline RunResult Run(const std::string& program, const std::vector<std::string>& args,
                     const std::filesystem::path& scratch, const std::vector<std::string>& env = {},
                     const std::string& stdoutPath = "")
{
    const std::filesystem::path outPath =
        stdoutPath.empty() ? scratch / ".tool-stdout" : std::filesystem::path(stdoutPath);
    const std::filesystem::path errPath = scratch / ".tool-stderr";
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = stdoutPath.empty() ? open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)
                                           : open(outPath.c_str(), O_WRONLY);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        // Sanitizer builds: the tools suppress fontconfig's lifetime blocks; the count of them
        // must not look like output of the tool.
        const char* lsan = std::getenv("LSAN_OPTIONS");
        setenv("LSAN_OPTIONS",
               ((lsan && *lsan ? std::string(lsan) + ":" : std::string()) + "print_suppressions=0").c_str(), 1);
        for (const std::string& setting : env) {
            const std::size_t eq = setting.find('=');
            if (eq + 1 == setting.size())
                unsetenv(setting.substr(0, eq).c_str());
            else
                setenv(setting.substr(0, eq).c_str(), setting.substr(eq + 1).c_str(), 1);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    RunResult result;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    if (stdoutPath.empty())
        result.out = Slurp(outPath);
    result.err = Slurp(errPath);
    return result;
}

inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

inline std::filesystem::path WriteCleanSkin(const std::filesystem::path& folder, const std::string& name,
                                            const std::string& replace, const std::string& with)
{
    std::string text = Slurp(testsupport::InputPath("tools/clean.skin.txt"));
    if (!replace.empty())
        text.replace(text.find(replace), replace.size(), with);
    std::string crlf;
    for (char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const std::filesystem::path skin = folder / name;
    testsupport::WriteUtf16(skin, testsupport::U16(crlf));
    std::filesystem::copy_file(testsupport::InputPath("tools/battery.png"), folder / "battery.png",
                               std::filesystem::copy_options::overwrite_existing);
    return skin;
}

} // namespace toolstest
