/*
 * Gives the tests a private folder on disk, whole-file reads and writes, conversion between UTF-8
 * and UTF-16, and a run of some work in a child process with a time limit. A host path becomes
 * device text in ToDevicePath, which decodes it with U16 and then turns the slashes round. UTF-16
 * files are built in memory by Utf16Bytes and handed to WriteBytes. The one piece of state kept
 * between calls is the counter behind the scratch folder names.
 */
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace fs = std::filesystem;

namespace testsupport {

namespace {

// A variable set to the empty string counts as unset, so both cases give the fallback.
fs::path EnvOr(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return fs::path(value && *value ? value : fallback);
}

} // namespace

ScratchDir::ScratchDir()
{
    // Keeps apart two folders made by the same test, as the process id keeps apart test programs
    // running side by side.
    static std::atomic<int> counter{0};
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "scratch";
    // Names of parameterized tests hold slashes, which would make nested folders: suite
    // "All/Suite" and test "Name/0" give "All_Suite.Name_0".
    for (char& c : name)
        if (c == '/' || c == '\\')
            c = '_';
    path_ = fs::temp_directory_path() /
            ("garbwise-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" + name);
    // Process ids are used again, so a killed run may have left a folder of this very name; its
    // files must not show up in a new test.
    fs::remove_all(path_);
    fs::create_directories(path_);
}

ScratchDir::~ScratchDir()
{
    std::error_code ec;
    // Read-only folders made by a test must not keep their contents alive.
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator(); ++it)
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    // The loop above visits what lies inside the folder, not the folder itself, and removing an
    // entry needs write permission on the folder holding it.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

std::u16string ScratchDir::DevicePath() const { return ToDevicePath(path_) + u"\\"; }

std::u16string ScratchDir::DevicePath(const std::string& name) const { return ToDevicePath(path_ / name); }

// The argument must not begin with a slash: joining an absolute path drops the base folder.
fs::path InputPath(const std::string& relative)
{
    return EnvOr("GARBWISE_TEST_INPUTS", GARBWISE_TEST_INPUTS_DIR) / relative;
}

fs::path OutputPath(const std::string& relative)
{
    fs::path out = EnvOr("GARBWISE_TEST_OUTPUT", GARBWISE_TEST_OUTPUT_DIR) / relative;
    fs::create_directories(out.parent_path());
    return out;
}

std::vector<std::uint8_t> ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
    // The stream is flushed and closed on return, so a program started afterwards reads the
    // finished file.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteText(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<std::uint8_t> Utf16Bytes(const std::u16string& text, bool bom)
{
    std::vector<std::uint8_t> bytes;
    if (bom) {
        bytes.push_back(0xFF);
        bytes.push_back(0xFE);
    }
    // Low byte first by arithmetic, whatever the host's byte order: "A" with the mark gives FF FE
    // 41 00.
    for (char16_t unit : text) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return bytes;
}

void WriteUtf16(const fs::path& path, const std::u16string& text, bool bom) { WriteBytes(path, Utf16Bytes(text, bom)); }

std::u16string ToDevicePath(const fs::path& path)
{
    std::u16string text = U16(path.string());
    for (char16_t& unit : text)
        if (unit == u'/')
            unit = u'\\';
    return text;
}

// Expects well-formed UTF-8. The high bits of the lead byte tell how many bytes follow; each of
// those adds six bits. C3 A9 starts with 3 and one extra byte, and (3 << 6) | 0x29 gives 0xE9.
std::u16string U16(const std::string& utf8)
{
    std::u16string out;
    for (std::size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        char32_t cp;
        int extra;
        if (c < 0x80) {
            cp = c;
            extra = 0;
        } else if ((c >> 5) == 6) {
            cp = c & 0x1F;
            extra = 1;
        } else if ((c >> 4) == 14) {
            cp = c & 0x0F;
            extra = 2;
        } else {
            cp = c & 0x07;
            extra = 3;
        }
        ++i;
        for (int k = 0; k < extra && i < utf8.size(); ++k, ++i)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
        // Beyond 16 bits a surrogate pair is needed: 0x1F600 less 0x10000 is 0xF600, whose upper
        // part 0x3D gives D83D and whose low ten bits 0x200 give DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string U8(const std::u16string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        // Joins a pair into one code point, D83D DE00 into 0x1F600. A surrogate without its
        // partner falls through to the three-byte form below, so it is kept and not dropped.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::string U8(const WCHAR* text) { return text ? U8(std::u16string(text)) : std::string("(null)"); }

bool FinishesWithin(std::chrono::milliseconds limit, const std::function<bool()>& work)
{
    // fork copies unwritten stdio buffers; text still pending here could be printed twice if the
    // work flushes its copy.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        // A group of its own, so that programs the work starts go with it at the limit.
        setpgid(0, 0);
        // Only this status crosses back: variables the work changes and test failures it records
        // stay in the child.
        _exit(work() ? 0 : 1); // no exit handlers: the parent owns the test's state
    }
    // Set on both sides of the fork, because either process may run first and the group must exist
    // before the kill below.
    setpgid(child, child);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        // A child ended by a signal did not exit normally, so a crash counts as false.
        if (done == child)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0 || std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The negative number addresses the whole process group; the wait that follows collects the
    // killed child so that no zombie stays behind.
    kill(-child, SIGKILL);
    waitpid(child, &status, 0);
    return false;
}

} // namespace testsupport
