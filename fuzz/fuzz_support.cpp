/*
 * Puts fuzzer bytes into files under one scratch folder and gives back the backslash paths that
 * readers open. WriteSkinWithIcon splits its input and passes the parts to WriteInput, which finds
 * the folder through ScratchFolder. File names repeat from run to run, so each input replaces the
 * last one's files. Failed steps here end in Fail, except removals, which ignore errors.
 */
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fuzzsupport {

namespace {

struct Scratch {
    std::string folder;
    Scratch()
    {
        std::error_code error;
        std::filesystem::path base = "/dev/shm";
        if (!std::filesystem::is_directory(base, error))
            base = std::filesystem::temp_directory_path(error);
        if (error)
            base = "/tmp";
        // mkdtemp replaces the X's in place, so the string must be writable and afterwards holds
        // the real folder name.
        std::string pattern = (base / "garbwise-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            Fail("cannot make a scratch folder");
        folder = pattern + "/";
    }
    ~Scratch()
    {
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
};

} // namespace

const std::string& ScratchFolder()
{
    static Scratch scratch;
    return scratch.folder;
}

std::u16string WriteInput(const std::string& name, const std::uint8_t* data, std::size_t size)
{
    const std::string path = ScratchFolder() + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        Fail("cannot create an input file");
    if (size && std::fwrite(data, 1, size, file) != size)
        Fail("cannot write an input file");
    // Buffered bytes may reach the file only at fclose, so a full disk can show up here first.
    if (std::fclose(file) != 0)
        Fail("cannot close an input file");
    return ScratchDevicePath(name);
}

std::u16string ScratchDevicePath(const std::string& name)
{
    const std::string path = ScratchFolder() + name;
    std::u16string device;
    device.reserve(path.size());
    // Unsigned, so that bytes from 0x80 up fail the ASCII test instead of comparing as negative.
    for (unsigned char c : path) {
        if (c >= 0x80)
            Fail("the scratch folder must have an ASCII name");
        device.push_back(c == '/' ? u'\\' : static_cast<char16_t>(c));
    }
    return device;
}

void RemoveInput(const std::string& name)
{
    std::error_code error;
    std::filesystem::remove(ScratchFolder() + name, error);
}

std::u16string WriteSkinWithIcon(const std::uint8_t* data, std::size_t size)
{
    static constexpr char separator[] = "@@ICON@@";
    constexpr std::size_t separatorSize = sizeof separator - 1;
    std::size_t skinSize = size;
    const std::uint8_t* icon = nullptr;
    std::size_t iconSize = 0;
    // The first separator wins. With 20 bytes and the separator at 5, the skin is 5 bytes and the
    // icon the 7 from offset 13.
    for (std::size_t i = 0; i + separatorSize <= size; ++i) {
        if (std::memcmp(data + i, separator, separatorSize) == 0) {
            skinSize = i;
            icon = data + i + separatorSize;
            iconSize = size - i - separatorSize;
            break;
        }
    }
    for (const char* name : {"i.png", "i.gif", "i.bmp", "i.jpg"}) {
        // Tests the pointer, not the size: a separator at the very end gives empty icon files.
        if (icon)
            WriteInput(name, icon, iconSize);
        else
            RemoveInput(name);
    }
    return WriteInput("in.skin.ini", data, skinSize);
}

void Fail(const char* what)
{
    std::fprintf(stderr, "fuzz property failed: %s\n", what);
    std::abort();
}

} // namespace fuzzsupport
