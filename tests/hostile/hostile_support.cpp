#include "hostile_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "core/ptr_array.h"
#include "platform/user/menu.h"
#include "skin/catalogue.h"
#include "support/test_support.h"
#include "tools/tool_runner.h"

namespace fs = std::filesystem;

namespace hostile {

namespace {

RunResult RunTool(const std::string& tool, const std::string& program, const std::vector<std::string>& args,
                  const fs::path& dir, const std::vector<std::string>& env)
{
    toolstest::RunResult r = toolstest::Run(program, args, dir, env);
    return {tool, r.status, r.out, r.err};
}

} // namespace

RunResult Check(const std::vector<std::string>& args, const fs::path& dir, const std::vector<std::string>& env)
{
    return RunTool("check", GARBWISE_CHECK_PROGRAM, args, dir, env);
}

RunResult Render(const std::vector<std::string>& args, const fs::path& dir, const std::vector<std::string>& env)
{
    return RunTool("render", GARBWISE_RENDER_PROGRAM, args, dir, env);
}

std::string CleanSkinText() { return Slurp(testsupport::InputPath("tools/clean.skin.txt")); }

fs::path CleanSkin(const fs::path& dir, const std::string& name)
{
    const fs::path skin = dir / name;
    WriteUtf16Skin(skin, CleanSkinText());
    fs::copy_file(testsupport::InputPath("tools/battery.png"), dir / "battery.png",
                  fs::copy_options::overwrite_existing);
    return skin;
}

void WriteText(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void WriteUtf16Skin(const fs::path& path, const std::string& utf8)
{
    // Lines end in CR LF, as the editor writes them.
    std::string crlf;
    for (char c : utf8) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    testsupport::WriteUtf16(path, testsupport::U16(crlf));
}

std::string Slurp(const fs::path& path) { return toolstest::Slurp(path); }

std::string Listing(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : " ") + name;
    return text;
}

void FillDisk(const fs::path& folder)
{
    const int fd = open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string block(4096, 'x');
    for (std::size_t size = block.size(); size > 0; size /= 2)
        while (write(fd, block.data(), size) == static_cast<ssize_t>(size)) {}
    close(fd);
}

namespace {

void CollectMenu(HMENU menu, const std::string& prefix, std::vector<std::string>& out)
{
    for (const user::MenuItem& item : *user::MenuItemsOf(menu)) {
        if (item.flags & MF_POPUP)
            CollectMenu(item.submenu, prefix + testsupport::U8(item.text) + "/", out);
        else
            out.push_back(prefix + testsupport::U8(item.text));
    }
}

} // namespace

std::string CatalogueOf(const fs::path& folder)
{
    HMENU menu = CreatePopupMenu();
    PtrArray* catalogue = NewPtrArray(10);
    BuildSkinMenu(menu, testsupport::ToDevicePath(folder).c_str(), catalogue);
    std::vector<std::string> names;
    CollectMenu(menu, "", names);
    DestroyMenu(menu);
    DestroyEntryArray(catalogue);
    delete catalogue;
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : " ") + name;
    return text;
}

void Expectations::Equal(const std::string& actual, const std::string& expected, const std::string& what)
{
    if (actual != expected)
        Fail(what + ": got \"" + actual.substr(0, 300) + "\", expected \"" + expected.substr(0, 300) + "\"");
}

void Expectations::Contains(const std::string& text, const std::string& part, const std::string& what)
{
    if (text.find(part) == std::string::npos)
        Fail(what + ": \"" + text.substr(0, 300) + "\" does not say \"" + part + "\"");
}

void Expectations::Status(const RunResult& result, int expected, const std::string& what)
{
    if (result.status != expected)
        Fail(what + ": " + result.tool + " exited " + std::to_string(result.status) + ", expected " +
             std::to_string(expected) + " (" + result.err.substr(0, 300) + ")");
}

} // namespace hostile
