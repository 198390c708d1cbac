// What the hostile probes share: fixtures written by us, the tools run as programs, and a list
// of unmet expectations that a probe answers from its child process.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace hostile {

struct RunResult {
    std::string tool; // "check" or "render"
    int status = -1;
    std::string out;
    std::string err;
};

RunResult Check(const std::vector<std::string>& args, const std::filesystem::path& dir,
                const std::vector<std::string>& env = {});
RunResult Render(const std::vector<std::string>& args, const std::filesystem::path& dir,
                 const std::vector<std::string>& env = {});

// The clean test skin as the editor's UTF-16 file, with its battery icon beside it.
std::filesystem::path CleanSkin(const std::filesystem::path& dir, const std::string& name = "s.skin.ini");
// The clean skin's text (UTF-8 lines).
std::string CleanSkinText();
void WriteText(const std::filesystem::path& path, const std::string& bytes);
void WriteUtf16Skin(const std::filesystem::path& path, const std::string& utf8);
std::string Slurp(const std::filesystem::path& path);
// The names in a folder, sorted, separated by spaces.
std::string Listing(const std::filesystem::path& folder);
// Fills the file system that holds folder with a file "filler" until no byte is left.
void FillDisk(const std::filesystem::path& folder);

// The catalogue of a skins folder as the Open menu shows it: "name" or "popup/name", sorted,
// separated by spaces.
std::string CatalogueOf(const std::filesystem::path& folder);

class Expectations {
public:
    void Fail(const std::string& what) { failures_ += what + "\n"; }
    void True(bool condition, const std::string& what)
    {
        if (!condition)
            Fail(what);
    }
    void Equal(const std::string& actual, const std::string& expected, const std::string& what);
    void Contains(const std::string& text, const std::string& part, const std::string& what);
    void Status(const RunResult& result, int expected, const std::string& what);
    std::string Text() const { return failures_; }

private:
    std::string failures_;
};

} // namespace hostile
