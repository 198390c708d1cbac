// The desktop frame's settings file, in the INI form that QSettings writes (so a file from an
// older editor still reads), read through the file layer's reader of outside files: the read
// never blocks (a FIFO in its place cannot hang the start), takes regular files only, stops at a
// size limit and is linear in the file. It is replaced whole through a temporary file, and keys
// it does not know are written back as they were.
#include "platform/device/settings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <string_view>

#include "platform/kernel/files.h"

namespace device {
namespace {

// A settings file holds a few short lines; anything larger is not one of ours.
constexpr std::size_t kMaxSettingsBytes = 256 * 1024;

struct Entry {
    std::string section;
    std::string key;
    std::string value; // as it stands in the file, escapes and quotes included
};

std::string_view Trimmed(std::string_view text)
{
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    return text;
}

std::vector<Entry> ReadEntries()
{
    const kernel::FileContent file = kernel::ReadRegularFile(SettingsFilePath(), kMaxSettingsBytes);
    std::vector<Entry> entries;
    std::string section;
    std::string_view rest = file.bytes;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = Trimmed(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[') {
            section = std::string(line.substr(1, line.find(']') - 1));
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        entries.push_back(
            {section, std::string(Trimmed(line.substr(0, equals))), std::string(Trimmed(line.substr(equals + 1)))});
    }
    return entries;
}

const Entry* Find(const std::vector<Entry>& entries, std::string_view section, std::string_view key)
{
    for (const Entry& entry : entries)
        if (entry.section == section && entry.key == key)
            return &entry;
    return nullptr;
}

// Writes the entries back, section by section in the order they first came.
void WriteEntries(const std::vector<Entry>& entries)
{
    std::vector<std::string> sections;
    for (const Entry& entry : entries)
        if (std::find(sections.begin(), sections.end(), entry.section) == sections.end())
            sections.push_back(entry.section);
    std::string text;
    for (const std::string& section : sections) {
        text += (text.empty() ? "[" : "\n[") + (section.empty() ? std::string("General") : section) + "]\n";
        for (const Entry& entry : entries)
            if (entry.section == section)
                text += entry.key + "=" + entry.value + "\n";
    }
    const std::string path = SettingsFilePath();
    if (kernel::MakeFolders(path.substr(0, path.rfind('/'))))
        kernel::ReplaceFileContent(path, text.data(), text.size());
}

void Store(std::string_view section, std::string_view key, std::string value)
{
    std::vector<Entry> entries = ReadEntries();
    for (Entry& entry : entries) {
        if (entry.section == section && entry.key == key) {
            entry.value = std::move(value);
            WriteEntries(entries);
            return;
        }
    }
    entries.push_back({std::string(section), std::string(key), std::move(value)});
    WriteEntries(entries);
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A code unit that QSettings wrote as \xNNNN, in the UTF-8 of the host's paths.
void AppendUtf8(std::string& out, unsigned code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The strings of a value: split at commas outside quotes, each trimmed, unquoted and unescaped
// as QSettings writes them (\\, \", \n, \t, \r and \xHH...). A value of "@Invalid()" is none.
std::vector<std::string> StringList(std::string_view value)
{
    std::vector<std::string> list;
    if (value.empty() || value == "@Invalid()")
        return list;
    std::string current;
    std::size_t kept = 0; // current's length up to its last character that is not a loose space
    bool quoted = false;
    auto take = [&](char c) {
        current += c;
        kept = current.size();
    };
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '"') {
            quoted = !quoted;
            kept = current.size();
        } else if (c == ',' && !quoted) {
            current.resize(kept);
            list.push_back(std::move(current));
            current.clear();
            kept = 0;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (!current.empty())
                current += c;
        } else if (c == '\\' && i + 1 < value.size()) {
            const char next = value[++i];
            if (next == 'n')
                take('\n');
            else if (next == 't')
                take('\t');
            else if (next == 'r')
                take('\r');
            else if (next == 'x') {
                unsigned code = 0;
                while (i + 1 < value.size() && HexDigit(value[i + 1]) >= 0)
                    code = (code << 4 | static_cast<unsigned>(HexDigit(value[++i]))) & 0xFFFF;
                AppendUtf8(current, code);
                kept = current.size();
            } else
                take(next);
        } else {
            take(c);
        }
    }
    current.resize(kept);
    list.push_back(std::move(current));
    for (std::string& item : list)
        if (item.rfind("@@", 0) == 0)
            item.erase(0, 1);
    return list;
}

// Each string quoted, with the escapes above, so that commas, spaces and line ends survive. As
// in QSettings, a hex digit right after a \x escape is escaped too, or it would join the code.
std::string ListValue(const std::vector<std::string>& list)
{
    static const char hex[] = "0123456789abcdef";
    std::string value;
    for (const std::string& item : list) {
        value += value.empty() ? "\"" : ", \"";
        bool afterCode = false;
        for (unsigned char c : item) {
            const bool code = c < 0x20 || c == 0x7F || (afterCode && HexDigit(static_cast<char>(c)) >= 0);
            afterCode = false;
            if (c == '\\' || c == '"') {
                value += '\\';
                value += static_cast<char>(c);
            } else if (c == '\n') {
                value += "\\n";
            } else if (c == '\t') {
                value += "\\t";
            } else if (c == '\r') {
                value += "\\r";
            } else if (code) {
                value += "\\x";
                value += hex[c >> 4];
                value += hex[c & 0xF];
                afterCode = true;
            } else {
                value += static_cast<char>(c);
            }
        }
        value += '"';
    }
    return value;
}

// A single string, as QSettings reads one back; a value it would take for a list (commas
// outside quotes) gives its parts joined again.
std::string StringValue(const Entry* entry)
{
    if (!entry)
        return {};
    std::string text;
    for (const std::string& part : StringList(entry->value))
        text += (text.empty() ? "" : ", ") + part;
    return text;
}

std::vector<std::string> LoadRecent()
{
    const std::vector<Entry> entries = ReadEntries();
    const Entry* entry = Find(entries, "recent", "skins");
    std::vector<std::string> list;
    for (std::string& path : StringList(entry ? std::string_view(entry->value) : std::string_view())) {
        if (!path.empty() && std::find(list.begin(), list.end(), path) == list.end())
            list.push_back(std::move(path));
        if (list.size() == kRecentSkins)
            break;
    }
    return list;
}

void SaveRecent(const std::vector<std::string>& list) { Store("recent", "skins", ListValue(list)); }

// A flag as QSettings reads one: false for "false", "0" and an empty value, true otherwise.
std::optional<bool> Flag(std::string_view key)
{
    const std::vector<Entry> entries = ReadEntries();
    const Entry* entry = Find(entries, "view", key);
    if (!entry)
        return std::nullopt;
    std::string value = entry->value;
    std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return std::tolower(c); });
    return !(value.empty() || value == "false" || value == "0");
}

} // namespace

std::string SettingsFilePath()
{
    // XDG: a relative XDG_CONFIG_HOME is to be ignored.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
        return std::string(config) + "/garbwise/settings.ini";
    return kernel::HomeFolder() + "/.config/garbwise/settings.ini";
}

std::vector<std::string> RecentSkins() { return LoadRecent(); }

void RememberSkin(const std::string& hostPath)
{
    std::vector<std::string> list = LoadRecent();
    if (!list.empty() && list.front() == hostPath)
        return;
    list.erase(std::remove(list.begin(), list.end(), hostPath), list.end());
    list.insert(list.begin(), hostPath);
    if (list.size() > kRecentSkins)
        list.resize(kRecentSkins);
    SaveRecent(list);
}

void ForgetSkin(const std::string& hostPath)
{
    std::vector<std::string> list = LoadRecent();
    const auto kept = std::remove(list.begin(), list.end(), hostPath);
    if (kept == list.end())
        return;
    list.erase(kept, list.end());
    SaveRecent(list);
}

std::optional<int> SavedZoom()
{
    const std::vector<Entry> entries = ReadEntries();
    const Entry* entry = Find(entries, "view", "zoom");
    if (!entry || entry->value.size() != 1 || entry->value[0] < '1' || entry->value[0] > '4')
        return std::nullopt;
    return entry->value[0] - '0';
}

void SaveZoom(int zoom) { Store("view", "zoom", std::to_string(zoom)); }

std::optional<bool> SavedPanelShown() { return Flag("panel"); }

void SavePanelShown(bool shown) { Store("view", "panel", shown ? "true" : "false"); }

std::optional<bool> SavedGrid() { return Flag("grid"); }

void SaveGrid(bool shown) { Store("view", "grid", shown ? "true" : "false"); }

std::vector<std::pair<std::string, std::string>> SavedPresets()
{
    // QSettings' array form: "size", then "1\name", "1\profile", "2\name" ... in [presets].
    const std::vector<Entry> entries = ReadEntries();
    std::map<std::string, const Entry*> presets;
    for (const Entry& entry : entries)
        if (entry.section == "presets")
            presets.emplace(entry.key, &entry);
    const auto find = [&](const std::string& key) {
        const auto it = presets.find(key);
        return it == presets.end() ? nullptr : it->second;
    };
    const std::string size = StringValue(find("size"));
    const int count = std::min(size.empty() ? 0 : std::atoi(size.c_str()), kMaxPresets);
    std::vector<std::pair<std::string, std::string>> saved;
    for (int i = 1; i <= count; ++i) {
        const std::string index = std::to_string(i) + "\\";
        const std::string name(Trimmed(StringValue(find(index + "name"))));
        if (!name.empty())
            saved.emplace_back(name, StringValue(find(index + "profile")));
    }
    return saved;
}

void SavePreset(const std::string& name, const std::string& profile)
{
    std::vector<std::pair<std::string, std::string>> presets = SavedPresets();
    auto same = std::find_if(presets.begin(), presets.end(), [&](const auto& p) { return p.first == name; });
    if (same != presets.end())
        same->second = profile;
    else if (static_cast<int>(presets.size()) < kMaxPresets)
        presets.emplace_back(name, profile);
    else
        return;
    std::vector<Entry> entries = ReadEntries();
    entries.erase(std::remove_if(entries.begin(), entries.end(), [](const Entry& e) { return e.section == "presets"; }),
                  entries.end());
    for (std::size_t i = 0; i < presets.size(); ++i) {
        const std::string index = std::to_string(i + 1) + "\\";
        entries.push_back({"presets", index + "name", ListValue({presets[i].first})});
        entries.push_back({"presets", index + "profile", ListValue({presets[i].second})});
    }
    entries.push_back({"presets", "size", std::to_string(presets.size())});
    WriteEntries(entries);
}

} // namespace device
