// Reading and writing INI files: ReadIniFile of a bundled skin and of a large generated file,
// each beside inih (Debian libinih-dev, a benchmark-only dependency) reading the UTF-8 form of
// the same text with a handler that keeps every section, key and value; and the safe save.
#include <ini.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/ini.h"
#include "platform/kernel/files.h"
#include "ratio.h"

namespace fs = std::filesystem;

namespace {

const fs::path kBundledSkin = fs::path(GARBWISE_SOURCE_DIR) / "data" / "skins" / "aqua.skin.ini";

// 2,000 sections of 20 keys, the scale of a generated or hostile file.
std::u16string LargeText()
{
    std::u16string text;
    for (int s = 0; s < 2000; ++s) {
        text += u"[section" + std::u16string(1, char16_t(u'a' + s % 26)) + u"]\r\n";
        for (int k = 0; k < 20; ++k)
            text += u"Key" + std::u16string(1, char16_t(u'a' + k)) + u"=255,128,0\r\n";
    }
    return text;
}

std::u16string FromUtf16Bytes(const std::string& bytes)
{
    std::u16string text;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
        text +=
            static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
    return text;
}

std::string Utf8(const std::u16string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size())
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Both forms of each text: bundled.skin.ini (UTF-16LE, as read) and bundled.utf8.ini.
struct Folder {
    Folder()
    {
        host = fs::temp_directory_path() / ("garbwise-ini-bench-" + std::to_string(getpid()));
        fs::create_directories(host);
        std::ifstream in(kBundledSkin, std::ios::binary);
        const std::string bundled((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Write("bundled", FromUtf16Bytes(bundled));
        Write("large", LargeText());
    }
    ~Folder() { fs::remove_all(host); }
    void Write(const std::string& name, const std::u16string& text) const
    {
        std::ofstream wide(host / (name + ".skin.ini"), std::ios::binary);
        wide.write("\xFF\xFE", 2);
        for (char16_t unit : text) {
            const char bytes[2] = {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
            wide.write(bytes, 2);
        }
        std::ofstream(host / (name + ".utf8.ini"), std::ios::binary) << Utf8(text);
    }
    std::u16string Device(const std::string& name) const { return kernel::DevicePath((host / name).string()); }
    fs::path host;
};

const Folder& Files()
{
    static Folder folder;
    return folder;
}

const char* kNames[] = {"bundled", "large"};

void ReadIniFileBench(benchmark::State& state)
{
    const std::u16string path = Files().Device(std::string(kNames[state.range(0)]) + ".skin.ini");
    for (auto _ : state) {
        IniNode* root = ReadIniFile(path.c_str());
        benchmark::DoNotOptimize(root);
        delete root;
    }
}
BENCHMARK(ReadIniFileBench)->Arg(0)->Arg(1);

struct Entry {
    std::string section;
    std::string key;
    std::string value;
};

int Keep(void* user, const char* section, const char* name, const char* value)
{
    static_cast<std::vector<Entry>*>(user)->push_back({section, name ? name : "", value ? value : ""});
    return 1;
}

void Inih(benchmark::State& state)
{
    const std::string path = (Files().host / (std::string(kNames[state.range(0)]) + ".utf8.ini")).string();
    for (auto _ : state) {
        std::vector<Entry> entries;
        if (ini_parse(path.c_str(), Keep, &entries) != 0)
            state.SkipWithError("inih failed");
        benchmark::DoNotOptimize(entries.data());
    }
}
BENCHMARK(Inih)->Arg(0)->Arg(1);

// inih's bare parse: the same file read and split, every line handed to a handler that keeps
// nothing. The least a reader of the file can cost; ours also keeps the whole tree.
int Count(void* user, const char*, const char*, const char*)
{
    ++*static_cast<std::size_t*>(user);
    return 1;
}

void InihBare(benchmark::State& state)
{
    const std::string path = (Files().host / (std::string(kNames[state.range(0)]) + ".utf8.ini")).string();
    for (auto _ : state) {
        std::size_t lines = 0;
        if (ini_parse(path.c_str(), Count, &lines) != 0)
            state.SkipWithError("inih failed");
        benchmark::DoNotOptimize(lines);
    }
}
BENCHMARK(InihBare)->Arg(0)->Arg(1);

// The safe save: temporary file, flush to disk, rename over the old file.
void WriteIniFileBench(benchmark::State& state)
{
    IniNode* root = ReadIniFile(Files().Device("bundled.skin.ini").c_str());
    const std::u16string path = Files().Device("saved.skin.ini");
    for (auto _ : state)
        benchmark::DoNotOptimize(WriteIniFile(root, path.c_str()));
    delete root;
}
BENCHMARK(WriteIniFileBench)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    const int status = benchratio::Main(argc, argv,
                                        {
                                            {"ReadIniFileBench/0", "Inih/0", "ReadIniFile bundled skin / inih"},
                                            {"ReadIniFileBench/1", "Inih/1", "ReadIniFile 2000x20 / inih"},
                                            {"ReadIniFileBench/0", "InihBare/0", "ReadIniFile bundled / inih bare"},
                                            {"ReadIniFileBench/1", "InihBare/1", "ReadIniFile 2000x20 / inih bare"},
                                        });
    return status;
}
