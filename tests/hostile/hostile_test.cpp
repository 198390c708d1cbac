// The hostile cases: each row is a probe that a careful user or an attacker's file once turned
// into a lost file, a hang, a flood of memory or a wrong answer. Every row runs in a child
// process with a time bound (bounded.h), so a hang fails the row.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bounded.h"
#include "hostile_support.h"
#include "core/ptr_array.h"
#include "platform/crt/wide.h"
#include "platform/kernel/device.h"
#include "platform/kernel/files.h"
#include "platform/user/menu.h"
#include "skin/catalogue.h"
#include "skin/vantel_skin.h"
#include "support/test_support.h"
#include "tools/tool_runner.h"

namespace fs = std::filesystem;

namespace hostile {
namespace {

struct HostileCase {
    const char* name;
    int seconds;
    std::string (*probe)(const fs::path& scratch);
};

// ---------------------------------------------------------------------------------------------
// Losing or destroying files

std::string SaveOverDeviceOrFifoRefused(const fs::path& dir)
{
    Expectations e;
    const fs::path skin = CleanSkin(dir);
    const fs::path node = dir / "mynull";
    const bool device = mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    const fs::path fifo = dir / "fifo.png";
    mkfifo(fifo.c_str(), 0666);
    std::vector<fs::path> targets{fifo};
    if (device)
        targets.push_back(node);
    for (const fs::path& target : targets) {
        for (const RunResult& r : {Check({"--rewrite", skin.string(), target.string()}, dir),
                                   Render({skin.string(), target.string()}, dir)}) {
            e.Status(r, r.tool == "check" ? 2 : 1, target.filename().string());
            e.Contains(r.err, "not a regular file", target.filename().string());
        }
        struct stat info {};
        e.True(lstat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode), target.string() + " was replaced");
    }
    return e.Text();
}

std::string FullDiskReportsAndKeepsTheOldFile(const fs::path& dir)
{
    std::string why;
    const fs::path full = dir / "full";
    if (!MountTmpfs(full, 64 * 1024, &why))
        return "skip: " + why;
    Expectations e;
    const fs::path skin = CleanSkin(dir);
    // An old picture, then fill the disk to its last bytes.
    WriteText(full / "x.png", "old picture");
    WriteText(full / "s.skin.ini", "old skin");
    FillDisk(full);
    RunResult r = Render({skin.string(), (full / "x.png").string()}, dir);
    e.Status(r, 1, "render");
    e.Contains(r.err, "the disk is full", "render");
    r = Check({"--rewrite", skin.string(), (full / "s.skin.ini").string()}, dir);
    e.Status(r, 2, "rewrite");
    e.Contains(r.err, "the disk is full", "rewrite");
    e.Equal(Slurp(full / "x.png"), "old picture", "picture");
    e.Equal(Slurp(full / "s.skin.ini"), "old skin", "skin");
    // Nor is an empty picture left where there was none.
    r = Render({skin.string(), (full / "new.png").string()}, dir);
    e.Status(r, 1, "render to a new file");
    e.Equal(Listing(full), "filler s.skin.ini x.png", "no temporary file left");
    return e.Text();
}

std::string SaveThroughLinksKeepsLinkModeOwner(const fs::path& dir)
{
    Expectations e;
    const fs::path skin = CleanSkin(dir);
    fs::create_directories(dir / "real");
    fs::create_directories(dir / "skins");
    WriteText(dir / "real" / "r.skin.ini", "old");
    fs::create_symlink("../real/r.skin.ini", dir / "skins" / "s.skin.ini");
    chmod((dir / "real" / "r.skin.ini").c_str(), 0600);
    const bool root = geteuid() == 0;
    if (root && chown((dir / "real" / "r.skin.ini").c_str(), 12345, 23456) != 0)
        e.Fail("chown");
    RunResult r = Check({"--rewrite", skin.string(), (dir / "skins" / "s.skin.ini").string()}, dir);
    e.Status(r, 0, "through the link");
    e.True(fs::is_symlink(dir / "skins" / "s.skin.ini"), "the link is still a link");
    e.Equal(Slurp(dir / "real" / "r.skin.ini"), Slurp(skin), "the real file has the new content");
    struct stat info {};
    stat((dir / "real" / "r.skin.ini").c_str(), &info);
    e.Equal(std::to_string(info.st_mode & 07777), std::to_string(0600), "mode");
    if (root)
        e.Equal(std::to_string(info.st_uid) + ":" + std::to_string(info.st_gid), "12345:23456", "owner and group");
    e.Equal(Listing(dir / "real"), "r.skin.ini", "nothing else beside the target");

    // Hard links keep sharing the content.
    WriteText(dir / "a.png", "old");
    fs::create_hard_link(dir / "a.png", dir / "b.png");
    r = Render({skin.string(), (dir / "a.png").string()}, dir);
    e.Status(r, 0, "hard link");
    e.True(Slurp(dir / "b.png").rfind("\x89PNG", 0) == 0, "the other name sees the new picture");
    e.Equal(std::to_string(fs::hard_link_count(dir / "a.png")), "2", "link count");

    // A dangling link is refused and stays as it was.
    fs::create_symlink("missing/nothing.png", dir / "dangling.png");
    r = Render({skin.string(), (dir / "dangling.png").string()}, dir);
    e.Status(r, 1, "dangling");
    e.Contains(r.err, "dangling link", "dangling");
    e.True(fs::is_symlink(dir / "dangling.png") && !fs::exists(dir / "missing"), "dangling link untouched");
    // So is a loop of links.
    fs::create_symlink("loop2.png", dir / "loop1.png");
    fs::create_symlink("loop1.png", dir / "loop2.png");
    r = Render({skin.string(), (dir / "loop1.png").string()}, dir);
    e.Status(r, 1, "loop");
    e.Contains(r.err, "loop of links", "loop");
    return e.Text();
}

std::string LeftoverTemporaryFilesDoNotBlock(const fs::path& dir)
{
    Expectations e;
    const fs::path skin = CleanSkin(dir);
    fs::create_directories(dir / "out");
    for (int i = 0; i < 100; ++i)
        WriteText(dir / "out" / ("~garbwise" + std::to_string(i) + ".tmp"), "left over");
    RunResult r = Check({"--rewrite", skin.string(), (dir / "out" / "n.skin.ini").string()}, dir);
    e.Status(r, 0, "rewrite beside 100 leftovers");
    r = Render({skin.string(), (dir / "out" / "n.png").string()}, dir);
    e.Status(r, 0, "render beside 100 leftovers");
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(dir / "out"))
        count += entry.path().filename().string()[0] == '.' ? 1000 : 1;
    e.Equal(std::to_string(count), "102", "no temporary file of ours stays");
    return e.Text();
}

std::string ReadOnlyTargetsRefusedForEveryUser(const fs::path& dir)
{
    Expectations e;
    const fs::path skin = CleanSkin(dir);
    WriteText(dir / "ro.skin.ini", "kept");
    WriteText(dir / "ro.png", "kept");
    chmod((dir / "ro.skin.ini").c_str(), 0444);
    chmod((dir / "ro.png").c_str(), 0444);
    RunResult r = Check({"--rewrite", skin.string(), (dir / "ro.skin.ini").string()}, dir);
    e.Status(r, 2, "rewrite");
    e.Contains(r.err, "the file is read-only", "rewrite");
    r = Render({skin.string(), (dir / "ro.png").string()}, dir);
    e.Status(r, 1, "render");
    e.Contains(r.err, "the file is read-only", "render");
    e.Equal(Slurp(dir / "ro.skin.ini") + Slurp(dir / "ro.png"), "keptkept", "contents");

    // Another user's picture in a folder everybody may write stays that user's.
    if (geteuid() != 0)
        return e.Text();
    WriteText(dir / "theirs.png", "kept");
    chmod((dir / "theirs.png").c_str(), 0644);
    chmod(dir.c_str(), 0777);
    // The runner's capture files are made afresh by the other user.
    fs::remove(dir / ".tool-stdout");
    fs::remove(dir / ".tool-stderr");
    if (setgid(65534) != 0 || setuid(65534) != 0)
        return e.Text() + "cannot become another user\n";
    r = Render({skin.string(), (dir / "theirs.png").string()}, dir);
    e.Status(r, 1, "render as another user");
    e.Contains(r.err, "permission denied", "render as another user");
    e.Equal(Slurp(dir / "theirs.png"), "kept", "their picture");
    return e.Text();
}

std::string RewriteRefusesWhatHoldsNoSkin(const fs::path& dir)
{
    Expectations e;
    const fs::path skin = CleanSkin(dir);
    RunResult r = Check({"--rewrite", skin.string(), (dir / "device.skin.ini").string()}, dir);
    e.Status(r, 0, "the UTF-16 skin");
    const std::string device = Slurp(dir / "device.skin.ini");
    // UTF-8 copies, with and without their mark, rewritten onto themselves.
    for (const std::string mark : {"", "\xEF\xBB\xBF"}) {
        const fs::path copy = dir / "utf8.skin.ini";
        WriteText(copy, mark + CleanSkinText());
        r = Check({"--rewrite", copy.string(), copy.string()}, dir);
        e.Status(r, 0, "UTF-8 " + std::to_string(mark.size()));
        e.True(Slurp(copy) == device, "UTF-8 skin with a mark of " + std::to_string(mark.size()) +
                                          " bytes does not come out as the device's form of the same skin");
    }
    // Text that is no skin at all is refused, untouched, unless forced.
    WriteText(dir / "notes.txt", "shopping list\n[not a skin]\nmilk=2\n");
    WriteUtf16Skin(dir / "other.skin.ini", "[colours]\nred=1\n");
    for (const std::string name : {"notes.txt", "other.skin.ini"}) {
        const std::string before = Slurp(dir / name);
        r = Check({"--rewrite", (dir / name).string(), (dir / name).string()}, dir);
        e.Status(r, 1, name);
        e.Contains(r.err, "holds no section of a skin", name);
        e.True(Slurp(dir / name) == before, name + " was changed");
    }
    r = Check({"--rewrite", "--force", (dir / "notes.txt").string(), (dir / "forced.skin.ini").string()}, dir);
    e.Status(r, 0, "--force");
    const std::string forcedStart("\xFF\xFE[\0g\0e\0n\0", 10);
    e.True(Slurp(dir / "forced.skin.ini").substr(0, 10) == forcedStart, "forced skin of defaults");
    return e.Text();
}

// ---------------------------------------------------------------------------------------------
// Hanging or exhausting memory

std::string FifoIconDoesNotHangTheChecker(const fs::path& dir)
{
    Expectations e;
    std::string text = CleanSkinText();
    text.replace(text.find("IconFile=battery.png"), 20, "IconFile=fifo.png");
    WriteUtf16Skin(dir / "s.skin.ini", text);
    mkfifo((dir / "fifo.png").c_str(), 0666);
    RunResult r = Check({(dir / "s.skin.ini").string()}, dir);
    e.Status(r, 1, "check");
    e.Contains(r.out, "battery:IconFile: the icon file \"fifo.png\" is not a regular file", "check");
    r = Render({(dir / "s.skin.ini").string(), (dir / "out.png").string()}, dir);
    e.Status(r, 0, "render");
    return e.Text();
}

std::string DeviceProfileOfSpecialFilesRefused(const fs::path& dir)
{
    Expectations e;
    mkfifo((dir / "fifo.profile").c_str(), 0666);
    fs::create_directories(dir / "folder.profile");
    WriteText(dir / "big.profile", std::string(2 << 20, '#'));
    const std::string kSpecial = "not a regular file (a device, a FIFO or a socket)";
    struct Row {
        std::string path;
        std::string message;
    } const rows[] = {
        {"/dev/zero", kSpecial},
        {"/dev/urandom", kSpecial},
        {(dir / "fifo.profile").string(), kSpecial},
        {(dir / "folder.profile").string(), "it is a folder"},
        {(dir / "big.profile").string(), "the file is too large (a profile is at most 1 MB)"},
    };
    for (const Row& row : rows) {
        kernel::SimulatedDevice device;
        std::vector<std::string> errors;
        e.True(!device.LoadProfile(row.path, &errors), row.path + " accepted");
        e.Equal(errors.empty() ? "" : errors[0], row.path + ": " + row.message, row.path);
    }
    return e.Text();
}

// A profile of 20,000 card lines, within the 1 MB cap, reads whole: each line finds its card by
// the folded path instead of searching every card before it (which took 40 s).
std::string ProfileOfManyCardLinesReadsWhole(const fs::path& dir)
{
    Expectations e;
    std::string text;
    for (int i = 0; i < 10000; ++i) {
        const std::string card = "card[\\Storage Card " + std::to_string(i) + "]";
        text += card + ".total = " + std::to_string(i + 1) + "G\n" + card + ".free = 1G\n";
    }
    WriteText(dir / "cards.profile", text);
    kernel::SimulatedDevice device;
    std::vector<std::string> errors;
    e.True(device.LoadProfile((dir / "cards.profile").string(), &errors), "the profile has damaged lines");
    e.Equal(std::to_string(device.Cards().size()), "10000", "cards");
    const auto card = device.CardFor(u"\\storage card 9876\\Music");
    e.Equal(card ? std::to_string(card->total >> 30) : "none", "9877", "the card of a folder");
    return e.Text();
}

// The largest resident size of the programs this probe ran, in megabytes. A program's count
// includes the copy of this probe that it starts as, before it becomes the program: the first
// figure, after a program of no size, is that copy's.
long PeakChildMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss / 1024;
}

long ProbeCopyMegabytes(const fs::path& dir)
{
    toolstest::Run("/bin/true", {}, dir);
    return PeakChildMegabytes();
}

// AddressSanitizer keeps freed blocks in a quarantine, which would count as resident.
const std::vector<std::string> kNoQuarantine = {
    "ASAN_OPTIONS=" + std::string(std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "") +
    ":quarantine_size_mb=0"};

std::string HugeBarStaysWithinASmallMultipleOfThePicture(const fs::path& dir)
{
    Expectations e;
    std::string text = CleanSkinText();
    text.replace(text.find("IndicatorRect=30,2,130,14"), 25, "IndicatorRect=0,0,4000,3500");
    WriteUtf16Skin(dir / "s.skin.ini", text);
    fs::copy_file(testsupport::InputPath("tools/battery.png"), dir / "battery.png");
    const long copy = ProbeCopyMegabytes(dir);
    const RunResult r =
        Render({"--item", "battery", (dir / "s.skin.ini").string(), (dir / "o.png").string()}, dir, kNoQuarantine);
    e.Status(r, 0, "render");
    // The picture is 4000 x 3500 x 4 bytes = 53 MB; the bar's cap and mask as much each.
    const long peak = PeakChildMegabytes();
    e.True(peak < copy + 4 * 53,
           "the renderer took " + std::to_string(peak) + " MB (its start " + std::to_string(copy) + " MB)");
    return e.Text();
}

std::string RewriteDecodesNoIcon(const fs::path& dir)
{
    Expectations e;
    {
        QImage huge(4096, 4096, QImage::Format_RGB32);
        huge.fill(Qt::red);
        huge.save(QString::fromStdString((dir / "huge.png").string()));
    }
    std::string text;
    for (const std::string& line : toolstest::Lines(CleanSkinText())) {
        const bool icon = line.rfind("IconFile=", 0) == 0;
        text += (icon ? "IconFile=huge.png" : line) + "\n";
        if (line == "[memory]" || line == "[store]" || line == "[card]" || line == "[storage]" ||
            line == "[brightness]")
            text += "IconFile=huge.png\n";
    }
    WriteUtf16Skin(dir / "s.skin.ini", text);
    const long copy = ProbeCopyMegabytes(dir);
    const RunResult r =
        Check({"--rewrite", (dir / "s.skin.ini").string(), (dir / "o.skin.ini").string()}, dir, kNoQuarantine);
    e.Status(r, 0, "rewrite");
    // Six decoded icons would take 6 x 64 MB.
    const long peak = PeakChildMegabytes();
    e.True(peak < copy + 128,
           "the rewrite took " + std::to_string(peak) + " MB (its start " + std::to_string(copy) + " MB)");
    return e.Text();
}

std::string CatalogueScanEndsOnFolderLinks(const fs::path& dir)
{
    Expectations e;
    const fs::path skins = dir / "skins";
    fs::create_directories(skins / "dark");
    fs::create_directories(dir / "other");
    WriteText(skins / "a.skin.ini", "\xFF\xFE");
    WriteText(skins / "dark" / "b.skin.ini", "\xFF\xFE");
    WriteText(dir / "other" / "c.skin.ini", "\xFF\xFE");
    fs::create_directory_symlink(".", skins / "again");
    fs::create_directory_symlink("..", skins / "dark" / "up");
    fs::create_directory_symlink("../other", skins / "shared"); // no loop: listed as a folder
    e.Equal(CatalogueOf(skins), "a dark/b shared/c", "the catalogue");
    return e.Text();
}

// ---------------------------------------------------------------------------------------------
// Wrong answers on odd input

std::string MessagesNameTheRealCause(const fs::path& dir)
{
    Expectations e;
    // Junk lines of a profile come back escaped, and a screenful of them at most.
    kernel::SimulatedDevice device;
    std::vector<std::string> errors;
    const std::string junk = "\x1b[31mred\x07\xff = 1\n";
    std::string many;
    for (int i = 0; i < 100; ++i)
        many += "junk\n";
    device.ApplyProfile(junk + many, &errors);
    e.Equal(errors.empty() ? "" : errors[0], "line 1: unknown key \\x1B[31mred\\x07\\xFF", "escaped junk");
    e.Equal(std::to_string(errors.size()), "21", "messages of 101 junk lines");
    e.Equal(errors.empty() ? "" : errors.back(), "and 81 more damaged lines", "the last message");

    // An icon that is a link loop is not a letter-case mismatch.
    std::string text = CleanSkinText();
    text.replace(text.find("IconFile=battery.png"), 20, "IconFile=loop.png");
    WriteUtf16Skin(dir / "s.skin.ini", text);
    fs::create_symlink("loop.png", dir / "loop.png");
    const RunResult r = Check({(dir / "s.skin.ini").string()}, dir);
    e.Contains(r.out, "the icon file \"loop.png\" cannot be opened: Too many levels of symbolic links", "loop");
    e.True(r.out.find("letter case") == std::string::npos, "no letter case finding: " + r.out);
    return e.Text();
}

std::string ValuesAtTheLimitsOfTheRange(const fs::path& dir)
{
    Expectations e;
    struct Row {
        std::string from, to; // one line of the clean skin, and what it becomes
        std::string finding;  // what the checker says
        int renderStatus;
    } const rows[] = {
        {"IconPos=0,2", "IconPos=2147483647,2147483647",
         "battery:IconPos: the icon at 2147483647,2147483647 reaches "
         "beyond the largest coordinate",
         0},
        {"IndicatorRect=30,2,130,14", "IndicatorRect=-2147483648,-2147483648,2147483647,2147483647",
         "battery:IndicatorRect: the bar (-2147483648,-2147483648,2147483647,2147483647) lies outside the item", 1},
        {"IndicatorRect=30,2,130,14", "IndicatorRect=2147483600,2,-2147483600,14",
         "battery:IndicatorRect: the bar is shown but its rectangle 2147483600,2,-2147483600,14 holds no pixel", 0},
        {"TextRect=30,14,130,26", "TextRect=-2147483648,-2147483648,2147483647,2147483647",
         "battery:TextRect: the value text (-2147483648,-2147483648,2147483647,2147483647) lies outside", 1},
        {"margin=2,3,4,5", "margin=2147483647,2147483647,2147483647,2147483647",
         "general:margin: the margin 2147483647,2147483647,2147483647,2147483647 stacks the six items", 1},
        {"IconStates=1", "IconStates=-5", "battery:IconStates: IconStates is -5", 0},
    };
    fs::copy_file(testsupport::InputPath("tools/battery.png"), dir / "battery.png");
    for (const Row& row : rows) {
        std::string text = CleanSkinText();
        text.replace(text.find(row.from), row.from.size(), row.to);
        const fs::path skin = dir / "s.skin.ini";
        WriteUtf16Skin(skin, text);
        RunResult r = Check({skin.string()}, dir);
        e.Status(r, 1, row.to);
        e.Contains(r.out, row.finding, row.to);
        // Under UndefinedBehaviorSanitizer an overflow is reported here.
        e.True(r.err.find("runtime error") == std::string::npos, row.to + ": " + r.err);
        for (const std::string item : {"battery", "brightness"}) {
            r = Render({"--item", item, skin.string(), (dir / "o.png").string()}, dir);
            e.True(r.err.find("runtime error") == std::string::npos, row.to + ": " + r.err);
        }
        r = Render({skin.string(), (dir / "o.png").string()}, dir);
        e.Status(r, row.renderStatus, row.to);
        e.True(r.err.find("runtime error") == std::string::npos, row.to + ": " + r.err);
    }
    return e.Text();
}

std::string HostNamesThatAreNotUtf8(const fs::path& dir)
{
    Expectations e;
    // Latin-1 names, as an old archive unpacks them.
    const std::string file = "caf\xE9.skin.ini";
    const std::string folder = "d\xE9j\xE0";
    const fs::path skins = dir / "skins";
    fs::create_directories(skins / folder);
    CleanSkin(skins, file);
    CleanSkin(skins / folder, "b.skin.ini");
    HMENU menu = CreatePopupMenu();
    PtrArray* catalogue = NewPtrArray(10);
    BuildSkinMenu(menu, testsupport::ToDevicePath(skins).c_str(), catalogue);
    e.Equal(std::to_string(catalogue->count), "2", "skins listed");
    for (int i = 0; i < catalogue->count; ++i) {
        const WCHAR* path = static_cast<SkinEntry*>(catalogue->items[i])->path;
        const std::string host = kernel::HostPath(path);
        e.True(fs::exists(host), host + " does not exist");
        // Opened and saved under its own name.
        try {
            std::unique_ptr<CVantelSkin> skin(LoadSkin(path));
            e.True(skin && skin->GetSkinName() && testsupport::U8(skin->GetSkinName()) == "Clean", host + " read");
            e.True(skin && SaveSkin(path, skin.get()) == 1, host + " saved");
        } catch (const WCHAR*) {
            e.Fail(host + " cannot be opened");
        }
    }
    DestroyMenu(menu);
    DestroyEntryArray(catalogue);
    delete catalogue;
    e.Equal(Listing(skins), "battery.png caf\xE9.skin.ini d\xE9j\xE0", "the folder");
    // The escape is lossless both ways.
    const std::string bytes = "a\xFF\xC3\x28\xED\xA0\x80\xF4\x90\x80\x80z\xC3\xA9";
    e.Equal(wide::ToUtf8(wide::FromUtf8(bytes)), bytes, "bytes back");
    e.True(wide::FromUtf8("\xC3\xA9") == u"\u00E9" && wide::FromUtf8("\xE9") == u"\xDCE9", "units");
    return e.Text();
}

// clang-format off
const HostileCase kCases[] = {
    {"SaveOverDeviceOrFifoRefused",         10, SaveOverDeviceOrFifoRefused},
    {"FullDiskReportsAndKeepsTheOldFile",   10, FullDiskReportsAndKeepsTheOldFile},
    {"SaveThroughLinksKeepsLinkModeOwner",  10, SaveThroughLinksKeepsLinkModeOwner},
    {"LeftoverTemporaryFilesDoNotBlock",    10, LeftoverTemporaryFilesDoNotBlock},
    {"ReadOnlyTargetsRefusedForEveryUser",  10, ReadOnlyTargetsRefusedForEveryUser},
    {"RewriteRefusesWhatHoldsNoSkin",       10, RewriteRefusesWhatHoldsNoSkin},
    {"FifoIconDoesNotHangTheChecker",       10, FifoIconDoesNotHangTheChecker},
    {"DeviceProfileOfSpecialFilesRefused",  10, DeviceProfileOfSpecialFilesRefused},
    {"ProfileOfManyCardLinesReadsWhole",    10, ProfileOfManyCardLinesReadsWhole},
    {"CatalogueScanEndsOnFolderLinks",      10, CatalogueScanEndsOnFolderLinks},
    {"HugeBarStaysWithinASmallMultipleOfThePicture", 60, HugeBarStaysWithinASmallMultipleOfThePicture},
    {"RewriteDecodesNoIcon",                30, RewriteDecodesNoIcon},
    {"MessagesNameTheRealCause",            10, MessagesNameTheRealCause},
    {"ValuesAtTheLimitsOfTheRange",         30, ValuesAtTheLimitsOfTheRange},
    {"HostNamesThatAreNotUtf8",             10, HostNamesThatAreNotUtf8},
};
// clang-format on

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

class Hostile : public ::testing::TestWithParam<HostileCase> {};

TEST_P(Hostile, Case)
{
    testsupport::ScratchDir scratch;
    const Outcome outcome = RunBounded(GetParam().probe, scratch.path(), GetParam().seconds);
    ASSERT_TRUE(outcome.finished) << outcome.message;
    if (outcome.message.rfind("skip: ", 0) == 0)
        GTEST_SKIP() << outcome.message.substr(6);
    EXPECT_EQ(outcome.message, "");
}

INSTANTIATE_TEST_SUITE_P(Table, Hostile, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

} // namespace
} // namespace hostile
