/*
 * Collects a skin's .ini text and the pictures its items name into in-memory entries, writes such
 * entries as a zip, and reads a zip back into entries that are then written under a folder.
 * Packing runs from one of the three entry builders through AddSkin or AddPictures to WritePack,
 * with a shared set of names keeping a file named twice from being stored twice. Unpacking runs
 * from ReadPack to UnpackPack, and ReadPack gives either the complete list or an error with no
 * entries. NameProblem judges names in both of these steps. Failures travel as text, through an
 * error string or the returned value.
 */
#include "skin_tools/pack.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <system_error>

#include "platform/crt/wide.h"
#include "platform/kernel/files.h"
#include "skin/item_style.h"
#include "skin/vantel_skin.h"
#include "skin_tools/cli.h"
#include "skin_tools/gallery.h"

namespace tools {

namespace fs = std::filesystem;

namespace {

// A skin or a picture of one: beyond this, it is no file of a skin.
constexpr std::size_t kMaxFileBytes = 16u * 1024 * 1024;

// The list may hold null pointers; AddPictures skips them.
std::vector<ItemStyle*> StylesOf(CVantelSkin* skin)
{
    return {skin->GetBatteryStyle(),    skin->GetMemoryStyle(), skin->GetStoreStyle(),
            skin->GetBrightnessStyle(), skin->GetCardStyle(),   skin->GetStorageStyle()};
}

// name under base, "/" between folders; empty when path lies outside base.
std::string RelativeName(const fs::path& path, const fs::path& base)
{
    // The comparison is purely lexical and touches no disk, so links are not resolved. With base
    // /s, the path /s/img/a.png gives "img/a.png", while /t/a.png gives "../t/a.png" and is turned
    // away by its first part.
    const fs::path relative = path.lexically_normal().lexically_relative(base.lexically_normal());
    if (relative.empty() || *relative.begin() == "..")
        return "";
    return relative.generic_string();
}

bool ReadEntry(const fs::path& path, const std::string& name, std::vector<PackEntry>* entries, std::string* error)
{
    // The size bound goes to the reader, and an entry is appended only after the whole file has
    // been read, so a failure leaves the list as it was.
    const kernel::FileContent content = kernel::ReadRegularFile(path.string(), kMaxFileBytes);
    if (content.error != ERROR_SUCCESS) {
        *error = path.string() + ": " + kernel::DescribeError(content.error);
        return false;
    }
    entries->push_back({name, std::vector<std::uint8_t>(content.bytes.begin(), content.bytes.end())});
    return true;
}

// The pictures a skin's items name, named relative to base.
bool AddPictures(CVantelSkin* skin, const fs::path& skinPath, const fs::path& base, std::set<std::string>* taken,
                 std::vector<PackEntry>* entries, std::vector<std::string>* warnings, std::string* error)
{
    // A picture that is missing or lies outside base costs only a warning and the loop goes on; a
    // picture that exists but cannot be read ends the call with false.
    for (ItemStyle* style : StylesOf(skin)) {
        if (!style || !style->GetIconFile() || !style->GetIconFile()[0])
            continue;
        // Icon names are device paths relative to the skin's folder.
        std::string icon = wide::ToUtf8(style->GetIconFile());
        std::replace(icon.begin(), icon.end(), '\\', '/');
        // The name is resolved against the skin's own folder but the entry is named against base,
        // which is a higher folder when subfolders are packed. With base /s and the skin
        // /s/blue/x.skin.ini, the icon "img\a.png" becomes the entry "blue/img/a.png". An icon
        // that starts with a separator replaces the folder altogether, as path joining does, and
        // so normally ends up outside base.
        const fs::path picture = (skinPath.parent_path() / icon).lexically_normal();
        const std::string name = RelativeName(picture, base);
        if (name.empty()) {
            warnings->push_back(skinPath.string() + ": the picture " + icon + " lies outside " + base.string() +
                                " and is left out");
            continue;
        }
        // Several items may name one picture, and skins in one folder may share pictures; the
        // first one to name it stores it.
        if (taken->count(name))
            continue;
        std::error_code failure;
        // The check comes before the name is recorded as taken, so a missing picture is reported
        // for each item that names it.
        if (!fs::is_regular_file(picture, failure)) {
            warnings->push_back(skinPath.string() + ": the picture " + icon + " is missing and is left out");
            continue;
        }
        taken->insert(name);
        if (!ReadEntry(picture, name, entries, error))
            return false;
    }
    return true;
}

// A skin's file and its pictures, named relative to base.
bool AddSkin(const fs::path& skinPath, const fs::path& base, std::set<std::string>* taken,
             std::vector<PackEntry>* entries, std::vector<std::string>* warnings, std::string* error)
{
    // The skin is parsed first, so a file that OpenSkin cannot open adds neither itself nor its
    // pictures.
    std::unique_ptr<CVantelSkin> skin(OpenSkin(skinPath.string(), error));
    if (!skin)
        return false;
    const std::string skinName = RelativeName(skinPath, base);
    if (skinName.empty()) {
        *error = skinPath.string() + ": lies outside " + base.string();
        return false;
    }
    // The insert answers false in second when the name is already there; the file is then not read
    // again, but its pictures are still gone through.
    if (taken->insert(skinName).second && !ReadEntry(skinPath, skinName, entries, error))
        return false;
    return AddPictures(skin.get(), skinPath, base, taken, entries, warnings, error);
}

// Why an entry's name cannot be unpacked into a folder; "" when it can.
std::string NameProblem(const std::string& name)
{
    // This test has to come first, since front() below needs at least one character.
    if (name.empty())
        return "an entry without a name";
    if (name.front() == '/')
        return name + ": an absolute path";
    if (name.find('\\') != std::string::npos)
        return name + ": a name holding a backslash, which the device takes for a folder separator";
    // The bytes are taken as unsigned because a signed char would make the bytes of non-ASCII
    // UTF-8 letters negative, and they would then count as control characters.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F)
            return name + ": a name holding a control character";
    // Whole parts are compared, not substrings: "a/../b" is refused, while "a..b" is an ordinary
    // name.
    for (const fs::path& part : fs::path(name))
        if (part == ".." || part == ".")
            return name + ": a path that would leave the folder it unpacks into";
    return "";
}

} // namespace

// The text may stand anywhere in the name, so "blue.skin.ini.bak" counts as well; case matters.
bool IsSkinName(const std::string& name) { return name.find(".skin.ini") != std::string::npos; }

std::vector<PackEntry> SkinPackEntries(const std::string& skinHostPath, std::vector<std::string>* warnings,
                                       std::string* error)
{
    std::vector<PackEntry> entries;
    std::set<std::string> taken;
    std::error_code failure;
    // Made absolute so that a bare file name has a parent folder to serve as base; the skin's own
    // entry is then just its file name.
    const fs::path skin = fs::absolute(skinHostPath, failure).lexically_normal();
    if (!AddSkin(skin, skin.parent_path(), &taken, &entries, warnings, error))
        entries.clear();
    return entries;
}

std::vector<PackEntry> DocumentPackEntries(CVantelSkin* document, const std::string& skinHostPath,
                                           std::vector<std::string>* warnings, std::string* error)
{
    // Only the skin text comes from the document in memory; the pictures are still read from the
    // disk beside skinHostPath.
    std::vector<PackEntry> entries;
    if (!document) {
        *error = "no skin";
        return entries;
    }
    std::error_code failure;
    const fs::path skin = fs::absolute(skinHostPath, failure).lexically_normal();
    // The units a save writes, little-endian, as the device reads them.
    const std::u16string text = SkinText(document);
    PackEntry file{skin.filename().string(), {}};
    file.bytes.reserve(text.size() * 2);
    // Each unit goes low byte first: U+0416 is stored as 16 04, whatever the byte order of the
    // host.
    for (char16_t unit : text) {
        file.bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        file.bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    entries.push_back(std::move(file));
    // The skin's name is taken from the start, so an item naming that same file as its picture
    // cannot add the saved version from the disk as a second entry.
    std::set<std::string> taken{entries.front().name};
    if (!AddPictures(document, skin, skin.parent_path(), &taken, &entries, warnings, error))
        entries.clear();
    return entries;
}

std::vector<PackEntry> FolderPackEntries(const std::string& folder, std::vector<std::string>* warnings,
                                         std::string* error)
{
    std::vector<PackEntry> entries;
    std::vector<std::string> skins;
    if (!FindSkins(folder, &skins, error))
        return entries;
    if (skins.empty()) {
        *error = folder + ": no skin found (no file name holds \".skin.ini\")";
        return entries;
    }
    std::error_code failure;
    const fs::path base = fs::absolute(folder, failure).lexically_normal();
    std::set<std::string> taken;
    // One set of taken names serves all skins of the folder. A skin that fails becomes a warning
    // instead of an error, so the list can come back empty with *error untouched; WritePack then
    // answers that there is nothing to pack.
    for (const std::string& skin : skins) {
        std::string problem;
        if (!AddSkin(fs::path(skin), base, &taken, &entries, warnings, &problem))
            warnings->push_back(problem + " (left out)");
    }
    return entries;
}

std::string WritePack(const std::string& zipHostPath, const std::vector<PackEntry>& entries)
{
    // libzip writes no file at all for an archive without entries.
    if (entries.empty())
        return "cannot write " + zipHostPath + ": nothing to pack";
    int status = 0;
    zip_t* archive = zip_open(zipHostPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &status);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, status);
        const std::string reason = std::string("cannot write ") + zipHostPath + ": " + zip_error_strerror(&error);
        zip_error_fini(&error);
        return reason;
    }
    for (const PackEntry& entry : entries) {
        // The last argument 0 leaves the bytes with the caller. libzip reads them only at
        // zip_close, so entries must stay alive and unchanged until then.
        zip_source_t* source = zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
        const zip_int64_t index =
            source ? zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
        // A successful add hands the source over to the archive; after a failed one it still
        // belongs to this function and has to be freed here.
        if (index < 0) {
            if (source)
                zip_source_free(source);
            // The reason is copied before the discard, because the text of zip_strerror belongs to
            // the archive.
            const std::string reason = "cannot add " + entry.name + ": " + zip_strerror(archive);
            zip_discard(archive);
            return reason;
        }
        // Plain files for every unpacker: rw-r--r--.
        zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                         static_cast<zip_uint32_t>(S_IFREG | 0644) << 16);
    }
    // libzip writes a temporary file beside the target and renames it over the target at close.
    if (zip_close(archive) != 0) {
        // A failed zip_close leaves the archive open, so it still has to be discarded, again after
        // its message has been copied.
        const std::string reason = "cannot write " + zipHostPath + ": " + zip_strerror(archive);
        zip_discard(archive);
        return reason;
    }
    return "";
}

PackContents ReadPack(const std::string& zipHostPath)
{
    PackContents pack;
    // Read through the checked reader: no FIFO, device or folder is opened as a pack.
    const kernel::FileContent file = kernel::ReadRegularFile(zipHostPath, kMaxPackBytes * 2);
    if (file.error != ERROR_SUCCESS) {
        pack.error = zipHostPath + ": " + kernel::DescribeError(file.error);
        return pack;
    }
    zip_error_t error;
    zip_error_init(&error);
    // The archive reads straight from file.bytes without owning them; file lives to the end of the
    // function, beyond each zip_discard.
    zip_source_t* source = zip_source_buffer_create(file.bytes.data(), file.bytes.size(), 0, &error);
    // ZIP_CHECKCONS makes libzip compare the directory at the end of the zip with the headers in
    // front of the entries, and reject a file where they disagree.
    zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
    if (!archive) {
        pack.error = zipHostPath + ": not a readable zip file (" + zip_error_strerror(&error) + ")";
        // The archive takes over the source only when opening succeeds.
        if (source)
            zip_source_free(source);
        zip_error_fini(&error);
        return pack;
    }
    zip_error_fini(&error);
    // Callers build the reason before the call, so text taken from the archive is already copied
    // when the archive goes. Entries read so far are dropped, which keeps the rule that an error
    // comes with no entries. An open zip_file_t must be closed before calling this.
    auto refuse = [&](const std::string& reason) {
        pack.error = zipHostPath + ": " + reason + "; nothing was unpacked";
        pack.entries.clear();
        zip_discard(archive); // frees the source too
        return pack;
    };
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    // The negative case is tested first, since the cast would turn it into a huge count. 1000
    // entries pass, 1001 do not.
    if (count < 0 || static_cast<std::uint64_t>(count) > kMaxPackEntries)
        return refuse("more than " + std::to_string(kMaxPackEntries) + " entries");
    std::uint64_t total = 0;
    std::set<std::string> names;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME))
            return refuse("entry " + std::to_string(i) + " cannot be read: " + zip_strerror(archive));
        const std::string name = stat.name;
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        // For entries made on Unix the upper 16 bits hold the file mode: a link with mode 0120777
        // has the attributes 0xA1FF0000.
        if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) == 0 &&
            system == ZIP_OPSYS_UNIX && S_ISLNK(attributes >> 16))
            return refuse(name + ": a link, which a pack of skins never needs");
        // A zip marks a folder by a trailing "/". It is cut off before the check, so "img/" is
        // judged as "img" and a lone "/" as an empty name. Folders are checked but not kept, since
        // UnpackPack makes the folders its files need.
        const bool folder = !name.empty() && name.back() == '/';
        if (const std::string problem = NameProblem(folder ? name.substr(0, name.size() - 1) : name); !problem.empty())
            return refuse(problem);
        if (folder)
            continue;
        // Two entries of one name would land on the same file, the later over the earlier.
        if (!names.insert(name).second)
            return refuse(name + ": the name is in the pack twice");
        // The stated size is checked before reading, the bytes read against it after: a pack
        // that lies about its sizes is refused as well.
        const std::uint64_t size = (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0;
        // Written as a subtraction because total + size could wrap around for a huge stated size;
        // total never exceeds kMaxPackBytes, so the difference cannot go below zero. With 60 MB
        // read, 4 MB are left and an entry of 5 MB is refused. An entry that states no size counts
        // as 0 and passes only if it turns out empty.
        if (size > kMaxPackBytes - total)
            return refuse("more than " + std::to_string(kMaxPackBytes / (1024 * 1024)) + " MB unpacked");
        zip_file_t* entry = zip_fopen_index(archive, index, 0);
        if (!entry)
            return refuse(name + ": " + zip_strerror(archive));
        // The one spare byte exposes an entry longer than stated. For a stated size of 10 the
        // buffer holds 11: an eleventh byte makes got exceed size, and otherwise there is still
        // room for the read that answers 0 at the end.
        PackEntry read{name, std::vector<std::uint8_t>(size + 1)};
        std::uint64_t got = 0;
        for (;;) {
            const zip_int64_t n = zip_fread(entry, read.bytes.data() + got, read.bytes.size() - got);
            if (n < 0) {
                const std::string reason = name + ": damaged (" + std::string(zip_file_strerror(entry)) + ")";
                zip_fclose(entry);
                return refuse(reason);
            }
            if (n == 0)
                break;
            got += static_cast<std::uint64_t>(n);
            if (got > size) {
                zip_fclose(entry);
                return refuse(name + ": holds more bytes than the pack says");
            }
        }
        zip_fclose(entry);
        if (got != size)
            return refuse(name + ": holds fewer bytes than the pack says");
        // Drops the spare byte, so the entry holds just its content.
        read.bytes.resize(got);
        total += got;
        pack.entries.push_back(std::move(read));
    }
    zip_discard(archive);
    return pack;
}

std::string UnpackPack(const PackContents& pack, const std::string& folder,
                       const std::function<bool(const std::string& hostPath)>& replace,
                       std::vector<std::string>* written)
{
    // Entries are written one by one, and the first failure ends the call; files written before it
    // stay, and *written names them.
    if (!pack.error.empty())
        return pack.error;
    const fs::path base(folder);
    for (const PackEntry& entry : pack.entries) {
        // Checked when read; checked again, since a caller may have built the entries itself.
        if (const std::string problem = NameProblem(entry.name); !problem.empty())
            return problem;
        // Joining relies on the check above: an absolute name would replace base instead of
        // extending it.
        const fs::path target = base / entry.name;
        std::error_code failure;
        fs::create_directories(target.parent_path(), failure);
        if (failure)
            return "cannot make the folder " + target.parent_path().string() + ": " + failure.message();
        // The status is that of the link itself, so a link whose target is gone counts as present
        // and goes through the question below instead of being overwritten unasked.
        if (fs::symlink_status(target, failure).type() != fs::file_type::not_found) {
            const kernel::FileContent old = kernel::ReadRegularFile(target.string(), kMaxPackBytes);
            if (old.error == ERROR_SUCCESS && old.bytes.size() == entry.bytes.size() &&
                std::memcmp(old.bytes.data(), entry.bytes.data(), entry.bytes.size()) == 0) {
                written->push_back(target.string());
                continue;
            }
            // Without a callback no differing file is replaced. A file kept this way is passed
            // over and does not appear in *written.
            if (!replace || !replace(target.string()))
                continue;
        }
        if (const DWORD error = kernel::ReplaceFileContent(target.string(), entry.bytes.data(), entry.bytes.size());
            error != ERROR_SUCCESS)
            return "cannot write " + target.string() + ": " + kernel::DescribeError(error);
        written->push_back(target.string());
    }
    return "";
}

} // namespace tools
