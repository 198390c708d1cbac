// The registry-export text form, bytes to tree. Pure: no files, no globals.
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/crt/wide.h"
#include "platform/kernel/registry.h"

namespace {

bool IsBlank(WCHAR unit) { return unit == u' ' || unit == u'\t'; }

std::u16string_view Trim(std::u16string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

void AppendCodePoint(std::u16string& out, char32_t point)
{
    if (point >= 0x10000) {
        point -= 0x10000;
        out.push_back(static_cast<WCHAR>(0xD800 + (point >> 10)));
        out.push_back(static_cast<WCHAR>(0xDC00 + (point & 0x3FF)));
    } else {
        out.push_back(static_cast<WCHAR>(point));
    }
}

// UTF-8; a byte that does not start a sound sequence reads as its Latin-1 character, which is
// what the older REGEDIT4 files written in a Western code page mostly need.
std::u16string DecodeUtf8(const std::uint8_t* bytes, std::size_t size)
{
    std::u16string text;
    text.reserve(size);
    std::size_t i = 0;
    while (i < size) {
        std::uint8_t lead = bytes[i];
        int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        char32_t point = 0;
        bool sound = length > 0 && i + static_cast<std::size_t>(length) <= size;
        if (sound) {
            point = length == 1 ? lead : lead & (0x7F >> length);
            for (int k = 1; k < length; ++k) {
                std::uint8_t next = bytes[i + static_cast<std::size_t>(k)];
                if ((next & 0xC0) != 0x80) {
                    sound = false;
                    break;
                }
                point = (point << 6) | (next & 0x3F);
            }
        }
        // Overlong forms, surrogates and points beyond Unicode are not sound either.
        static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (sound && (point < kMinimum[length] || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF))
            sound = false;
        if (!sound) {
            text.push_back(static_cast<WCHAR>(lead));
            ++i;
            continue;
        }
        AppendCodePoint(text, point);
        i += static_cast<std::size_t>(length);
    }
    return text;
}

std::u16string Decode(const std::uint8_t* bytes, std::size_t size)
{
    bool utf16 = false;
    std::size_t start = 0;
    if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        utf16 = true;
        start = 2;
    } else if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        start = 3;
    } else if (size >= 2 && bytes[0] != 0 && bytes[1] == 0) {
        utf16 = true; // UTF-16LE without its mark: the header's first letter and a zero byte
    }
    if (!utf16)
        return DecodeUtf8(bytes + start, size - start);
    std::u16string text;
    text.reserve((size - start) / 2);
    for (std::size_t i = start; i + 1 < size; i += 2) // an odd last byte is dropped
        text.push_back(static_cast<WCHAR>(bytes[i] | (bytes[i + 1] << 8)));
    return text;
}

std::vector<std::u16string_view> SplitLines(std::u16string_view text)
{
    std::vector<std::u16string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            lines.push_back(text.substr(start, i - start));
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

int HexDigit(WCHAR unit)
{
    if (unit >= u'0' && unit <= u'9')
        return unit - u'0';
    if (unit >= u'a' && unit <= u'f')
        return unit - u'a' + 10;
    if (unit >= u'A' && unit <= u'F')
        return unit - u'A' + 10;
    return -1;
}

// A quoted text starting at text[0] == '"', with \\ and \" escapes. Answers the text and moves
// past the closing quote; nothing when it is not closed.
std::optional<std::u16string> ReadQuoted(std::u16string_view& text)
{
    std::u16string out;
    for (std::size_t i = 1; i < text.size(); ++i) {
        WCHAR unit = text[i];
        if (unit == u'\\' && i + 1 < text.size() && (text[i + 1] == u'\\' || text[i + 1] == u'"')) {
            out.push_back(text[++i]);
        } else if (unit == u'"') {
            text.remove_prefix(i + 1);
            return out;
        } else {
            out.push_back(unit);
        }
    }
    return std::nullopt;
}

std::vector<BYTE> Utf16Data(const std::u16string& text)
{
    std::vector<BYTE> data;
    data.reserve((text.size() + 1) * 2);
    for (WCHAR unit : text) {
        data.push_back(static_cast<BYTE>(unit & 0xFF));
        data.push_back(static_cast<BYTE>(unit >> 8));
    }
    data.push_back(0);
    data.push_back(0);
    return data;
}

// "dword:" followed by one to eight hex digits.
std::optional<DWORD> ReadDword(std::u16string_view digits)
{
    if (digits.empty() || digits.size() > 8)
        return std::nullopt;
    DWORD value = 0;
    for (WCHAR unit : digits) {
        int digit = HexDigit(unit);
        if (digit < 0)
            return std::nullopt;
        value = (value << 4) | static_cast<DWORD>(digit);
    }
    return value;
}

// Comma-separated two-digit bytes; an empty list is an empty value.
std::optional<std::vector<BYTE>> ReadHexBytes(std::u16string_view list)
{
    std::vector<BYTE> data;
    list = Trim(list);
    if (list.empty())
        return data;
    while (true) {
        std::size_t comma = list.find(u',');
        std::u16string_view item = Trim(list.substr(0, comma));
        if (item.size() != 2 || HexDigit(item[0]) < 0 || HexDigit(item[1]) < 0)
            return std::nullopt;
        data.push_back(static_cast<BYTE>(HexDigit(item[0]) * 16 + HexDigit(item[1])));
        if (comma == std::u16string_view::npos)
            return data;
        list.remove_prefix(comma + 1);
    }
}

bool StartsWithFolded(std::u16string_view text, std::u16string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (wide::FoldCase(text[i]) != wide::FoldCase(prefix[i]))
            return false;
    return true;
}

// The data after '=': a value, a removal (nothing with remove set), or nothing when damaged.
std::optional<kernel::RegistryValue> ReadData(std::u16string_view data, bool* remove)
{
    kernel::RegistryValue value;
    data = Trim(data);
    if (data == u"-") {
        *remove = true;
        return std::nullopt;
    }
    if (!data.empty() && data[0] == u'"') {
        std::optional<std::u16string> text = ReadQuoted(data);
        if (!text || !Trim(data).empty())
            return std::nullopt;
        value.type = REG_SZ;
        value.data = Utf16Data(*text);
        return value;
    }
    if (StartsWithFolded(data, u"dword:")) {
        std::optional<DWORD> number = ReadDword(Trim(data.substr(6)));
        if (!number)
            return std::nullopt;
        value.type = REG_DWORD;
        for (int shift = 0; shift < 32; shift += 8)
            value.data.push_back(static_cast<BYTE>(*number >> shift));
        return value;
    }
    if (StartsWithFolded(data, u"hex")) {
        data.remove_prefix(3);
        value.type = REG_BINARY;
        if (!data.empty() && data[0] == u'(') {
            std::size_t close = data.find(u')');
            if (close == std::u16string_view::npos || close == 1 || close > 9)
                return std::nullopt;
            DWORD type = 0;
            for (WCHAR unit : data.substr(1, close - 1)) {
                if (HexDigit(unit) < 0)
                    return std::nullopt;
                type = (type << 4) | static_cast<DWORD>(HexDigit(unit));
            }
            value.type = type;
            data.remove_prefix(close + 1);
        }
        if (data.empty() || data[0] != u':')
            return std::nullopt;
        std::optional<std::vector<BYTE>> bytes = ReadHexBytes(data.substr(1));
        if (!bytes)
            return std::nullopt;
        value.data = std::move(*bytes);
        return value;
    }
    return std::nullopt;
}

// A key path: components joined by single backslashes, none empty.
bool SoundKeyPath(std::u16string_view path)
{
    if (path.empty() || path.front() == u'\\' || path.back() == u'\\')
        return false;
    return path.find(u"\\\\") == std::u16string_view::npos;
}

// While a file is read: where each value of each key sits, by folded key path and folded value
// name, so that a key of many values reads in time linear in the file (a search of the key's
// values per line made it quadratic). A removed value is marked and dropped at the end, so the
// positions stay valid; the order of the values left is that of RegistryKey::Set and Remove.
class ValueIndex {
public:
    void Set(const std::u16string& path, kernel::RegistryKey& key, kernel::RegistryValue value)
    {
        Key& entry = keys_[path];
        auto [at, added] = entry.names.try_emplace(kernel::FoldRegistryPath(value.name), key.values.size());
        if (!added) {
            kernel::RegistryValue& existing = key.values[at->second];
            existing.type = value.type;
            existing.data = std::move(value.data);
            return;
        }
        key.values.push_back(std::move(value));
        entry.removed.push_back(false);
    }

    void Remove(const std::u16string& path, kernel::RegistryKey& key, std::u16string_view name)
    {
        Key& entry = keys_[path];
        auto at = entry.names.find(kernel::FoldRegistryPath(name));
        if (at == entry.names.end() || at->second >= key.values.size())
            return;
        entry.removed[at->second] = true;
        entry.anyRemoved = true;
        entry.names.erase(at);
    }

    // A removed key and its subkeys, as RegistryTree::Remove takes them.
    void Forget(const std::u16string& folded)
    {
        const std::u16string below = folded + u'\\';
        for (auto it = keys_.lower_bound(folded); it != keys_.end() && it->first.starts_with(folded);) {
            if (it->first == folded || it->first.starts_with(below))
                it = keys_.erase(it);
            else
                ++it;
        }
    }

    void DropRemoved(kernel::RegistryTree& tree)
    {
        for (auto& [path, indexed] : keys_) {
            Key& entry = indexed; // a name the lambda below can capture
            if (!entry.anyRemoved)
                continue;
            auto key = tree.keys.find(path);
            if (key == tree.keys.end())
                continue;
            std::size_t i = 0;
            std::erase_if(key->second.values, [&](const kernel::RegistryValue&) { return entry.removed[i++]; });
        }
    }

private:
    struct Key {
        std::unordered_map<std::u16string, std::size_t> names; // folded name to position
        std::vector<bool> removed;                             // per position
        bool anyRemoved = false;
    };
    std::map<std::u16string, Key> keys_;
};

} // namespace

namespace kernel {

std::u16string FoldRegistryPath(std::u16string_view path)
{
    std::u16string folded;
    folded.reserve(path.size());
    for (WCHAR unit : path)
        folded.push_back(wide::FoldCase(unit));
    return folded;
}

const RegistryValue* RegistryKey::Find(std::u16string_view name) const
{
    std::u16string wanted = FoldRegistryPath(name);
    for (const RegistryValue& value : values)
        if (FoldRegistryPath(value.name) == wanted)
            return &value;
    return nullptr;
}

void RegistryKey::Set(RegistryValue value)
{
    std::u16string wanted = FoldRegistryPath(value.name);
    for (RegistryValue& existing : values) {
        if (FoldRegistryPath(existing.name) == wanted) {
            existing.type = value.type;
            existing.data = std::move(value.data);
            return;
        }
    }
    values.push_back(std::move(value));
}

void RegistryKey::Remove(std::u16string_view name)
{
    std::u16string wanted = FoldRegistryPath(name);
    std::erase_if(values, [&](const RegistryValue& value) { return FoldRegistryPath(value.name) == wanted; });
}

const RegistryKey* RegistryTree::Find(std::u16string_view path) const
{
    auto found = keys.find(FoldRegistryPath(path));
    return found == keys.end() ? nullptr : &found->second;
}

RegistryKey& RegistryTree::Add(std::u16string_view path)
{
    for (std::size_t slash = path.find(u'\\'); slash != std::u16string_view::npos;
         slash = path.find(u'\\', slash + 1)) {
        std::u16string_view parent = path.substr(0, slash);
        auto [entry, added] = keys.try_emplace(FoldRegistryPath(parent));
        if (added)
            entry->second.path = std::u16string(parent);
    }
    auto [entry, added] = keys.try_emplace(FoldRegistryPath(path));
    if (added)
        entry->second.path = std::u16string(path);
    return entry->second;
}

void RegistryTree::Remove(std::u16string_view path)
{
    std::u16string folded = FoldRegistryPath(path);
    std::u16string below = folded + u'\\';
    // Keys sharing the text of path sort together; among them, only path and its subkeys go.
    for (auto it = keys.lower_bound(folded); it != keys.end() && it->first.starts_with(folded);) {
        if (it->first == folded || it->first.starts_with(below))
            it = keys.erase(it);
        else
            ++it;
    }
}

RegistryTree ParseRegistryText(const std::uint8_t* bytes, std::size_t size)
{
    RegistryTree tree;
    if (!bytes || size == 0)
        return tree;
    std::u16string text = Decode(bytes, size);
    std::vector<std::u16string_view> lines = SplitLines(text);

    std::size_t index = 0;
    while (index < lines.size() && Trim(lines[index]).empty())
        ++index;
    if (index == lines.size())
        return tree;
    std::u16string_view header = Trim(lines[index]);
    if (header != u"Windows Registry Editor Version 5.00" && header != u"REGEDIT4")
        return tree;
    ++index;

    std::optional<std::u16string> current; // folded path of the key that values go to
    ValueIndex positions;
    std::u16string joined;
    for (; index < lines.size(); ++index) {
        std::u16string_view line = Trim(lines[index]);
        if (line.empty() || line[0] == u';')
            continue;
        if (line[0] == u'[') {
            current.reset();
            if (line.back() != u']')
                continue;
            std::u16string_view path = Trim(line.substr(1, line.size() - 2));
            bool removal = !path.empty() && path[0] == u'-';
            if (removal)
                path = Trim(path.substr(1));
            if (!SoundKeyPath(path))
                continue;
            if (removal) {
                tree.Remove(path);
                positions.Forget(FoldRegistryPath(path));
            } else {
                tree.Add(path);
                current = FoldRegistryPath(path);
            }
            continue;
        }

        // A hex list continues on the next lines after a trailing backslash.
        if (line.back() == u'\\' && FoldRegistryPath(line).find(u"=hex") != std::u16string::npos) {
            joined.assign(line.substr(0, line.size() - 1));
            bool closed = false;
            while (index + 1 < lines.size()) {
                std::u16string_view next = Trim(lines[index + 1]);
                if (!next.empty() && (next[0] == u'[' || next[0] == u'"' || next[0] == u'@'))
                    break; // the list was cut short: the next line is not part of it
                ++index;
                if (!next.empty() && next.back() == u'\\') {
                    joined.append(next.substr(0, next.size() - 1));
                } else {
                    joined.append(next);
                    closed = true;
                    break;
                }
            }
            if (!closed)
                continue; // a list cut short is not sound
            line = joined;
        }

        std::u16string name;
        std::u16string_view rest = line;
        if (rest[0] == u'@') {
            rest.remove_prefix(1);
        } else if (rest[0] == u'"') {
            std::optional<std::u16string> quoted = ReadQuoted(rest);
            if (!quoted)
                continue;
            name = std::move(*quoted);
        } else {
            continue;
        }
        rest = Trim(rest);
        if (rest.empty() || rest[0] != u'=' || !current)
            continue;
        bool remove = false;
        std::optional<RegistryValue> value = ReadData(rest.substr(1), &remove);
        RegistryKey& key = tree.keys[*current];
        if (remove) {
            positions.Remove(*current, key, name);
        } else if (value) {
            value->name = std::move(name);
            positions.Set(*current, key, std::move(*value));
        }
    }
    positions.DropRemoved(tree);
    return tree;
}

} // namespace kernel
