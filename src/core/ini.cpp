#include "core/ini.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "core/ptr_array.h"
#include "core/text.h"
#include "platform/crt/wide.h"
#include "platform/kernel/files.h"

namespace {

// A copy that keeps an empty text empty (DupText would give null); null stays null.
WCHAR* CopyText(const WCHAR* text)
{
    if (!text)
        return nullptr;
    if (!*text) {
        WCHAR* empty = new (std::nothrow) WCHAR[1];
        if (empty)
            empty[0] = 0;
        return empty;
    }
    return DupText(text);
}

// The thrown message outlives the throw: the catcher shows it and frees nothing.
constexpr std::size_t kMessageSize = 200;
WCHAR invalidFileMessage[kMessageSize];

// A copy of n units and a terminator, owned by the caller (FreeText); null on exhaustion.
WCHAR* CopyUnits(const WCHAR* text, std::size_t n)
{
    auto* copy = new (std::nothrow) WCHAR[n + 1];
    if (copy) {
        std::memcpy(copy, text, n * sizeof(WCHAR));
        copy[n] = 0;
    }
    return copy;
}

// One of the reader's work buffers: 299 units; units beyond are dropped.
class WorkBuffer {
public:
    void Clear() { length_ = 0; }
    void Append(WCHAR unit)
    {
        if (length_ < kSize)
            text_[length_++] = unit;
    }
    bool Empty() const { return length_ == 0; }
    const WCHAR* Text() const { return text_; }
    std::size_t Length() const { return length_; }
    WCHAR* Copy() const { return CopyUnits(text_, length_); }

private:
    static constexpr std::size_t kSize = 299;
    WCHAR text_[kSize];
    std::size_t length_ = 0;
};

// The reader, fed the file's units in pieces as they are read.
class Parser {
public:
    explicit Parser(IniNode* root) : root_(root) {}

    // Text after the last line feed is not a line: it yields nothing, so the end of the file
    // needs no step of its own.
    void Run(const WCHAR* units, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i)
            Step(units[i]);
    }

private:
    enum class State { BeforeFirstSection, Header, Body };

    void Step(WCHAR unit)
    {
        switch (state_) {
        case State::BeforeFirstSection:
            if (unit == u'[')
                StartHeader();
            break;
        case State::Header:
            if (unit == u']')
                EndHeader();
            else
                section_.Append(unit);
            break;
        case State::Body:
            BodyUnit(unit);
            break;
        }
    }

    void BodyUnit(WCHAR unit)
    {
        switch (unit) {
        case u'\n':
            EndLine();
            break;
        case u'[':
            StartHeader();
            break;
        case u'=':
            // A second "=" restarts the value; the key stays the text before the first one.
            seenEquals_ = true;
            value_.Clear();
            break;
        case u'\r':
            break;
        default:
            if (seenEquals_)
                value_.Append(unit);
            else if (unit != u' ')
                key_.Append(unit);
            break;
        }
    }

    void StartHeader()
    {
        state_ = State::Header;
        section_.Clear();
        StartLine();
    }

    void EndHeader()
    {
        state_ = State::Body;
        current_ = nullptr;
        // The name is set in place (an empty name stays an empty text), so the node's own copy
        // of a name is not made twice.
        auto* section = new (std::nothrow) IniNode(nullptr, true);
        // A section that could not be built in full takes no entries: they are dropped up to
        // the next header.
        if (!section)
            return;
        section->name = section_.Copy();
        if (!section->children || !section->name) {
            delete section;
            return;
        }
        int before = root_->ChildCount();
        root_->AddChild(section);
        if (root_->ChildCount() > before)
            current_ = section;
        StartLine();
    }

    void EndLine()
    {
        if (seenEquals_ && !key_.Empty() && !value_.Empty() && current_) {
            current_->AddChild(IniNode::NewEntry(key_.Text(), key_.Length(), value_.Text(), value_.Length()));
        }
        StartLine();
    }

    void StartLine()
    {
        key_.Clear();
        value_.Clear();
        seenEquals_ = false;
    }

    IniNode* root_;
    IniNode* current_ = nullptr;
    State state_ = State::BeforeFirstSection;
    bool seenEquals_ = false;
    WorkBuffer section_;
    WorkBuffer key_;
    WorkBuffer value_;
};

// Writes text whole as UTF-16LE units.
bool WriteUnits(HANDLE file, const WCHAR* text, std::size_t length)
{
    DWORD bytes = static_cast<DWORD>(length * sizeof(WCHAR));
    DWORD written = 0;
    return WriteFile(file, text, bytes, &written, nullptr) && written == bytes;
}

// One line from a format of one or two %s, formatted in the 1024-unit line buffer when it fits;
// a longer line is built whole, so that a user's long value is written rather than cut.
void AppendLine(std::u16string& out, const WCHAR* format, const WCHAR* first, const WCHAR* second = nullptr)
{
    constexpr std::size_t kLineSize = 1024;
    WCHAR line[kLineSize];
    int length = second ? swprintf(line, kLineSize, format, first, second) : swprintf(line, kLineSize, format, first);
    if (length >= 0) {
        out.append(line, static_cast<std::size_t>(length));
        return;
    }
    const WCHAR* texts[2] = {first, second};
    int next = 0;
    for (const WCHAR* f = format; *f; ++f) {
        if (f[0] == u'%' && f[1] == u's' && next < 2) {
            out += texts[next++];
            ++f;
        } else {
            out += *f;
        }
    }
}

const WCHAR* OrEmpty(const WCHAR* text) { return text ? text : u""; }

} // namespace

IniNode::IniNode(const WCHAR* nodeName, bool isContainer) : container(isContainer ? 1 : 0), name(CopyText(nodeName))
{
    if (isContainer)
        children = NewPtrArray(10);
}

IniNode::IniNode(const WCHAR* nodeName, const WCHAR* nodeValue)
    : container(0), name(CopyText(nodeName)), value(CopyText(nodeValue))
{
}

IniNode* IniNode::NewEntry(const WCHAR* nodeName, std::size_t nameLength, const WCHAR* nodeValue,
                           std::size_t valueLength)
{
    const std::size_t units = nameLength + 1 + valueLength + 1;
    void* block = ::operator new(sizeof(IniNode) + units * sizeof(WCHAR), std::nothrow);
    if (!block)
        return nullptr;
    auto* node = ::new (block) IniNode(nullptr, false);
    auto* texts = reinterpret_cast<WCHAR*>(static_cast<unsigned char*>(block) + sizeof(IniNode));
    std::memcpy(texts, nodeName, nameLength * sizeof(WCHAR));
    texts[nameLength] = 0;
    WCHAR* valueText = texts + nameLength + 1;
    std::memcpy(valueText, nodeValue, valueLength * sizeof(WCHAR));
    valueText[valueLength] = 0;
    node->name = texts;
    node->value = valueText;
    node->inBlock = kNameInBlock | kValueInBlock;
    return node;
}

IniNode::~IniNode()
{
    if (!(inBlock & kNameInBlock))
        FreeText(name);
    if (!(inBlock & kValueInBlock))
        FreeText(value);
    DestroyNodeArray(children);
    delete children;
}

void IniNode::SetName(const WCHAR* text)
{
    // The new text may be the old one: it is copied before the old is let go.
    WCHAR* copy = CopyText(text);
    if (!(inBlock & kNameInBlock))
        FreeText(name);
    inBlock &= ~kNameInBlock;
    name = copy;
}

void IniNode::SetValue(const WCHAR* text)
{
    WCHAR* copy = CopyText(text);
    if (!(inBlock & kValueInBlock))
        FreeText(value);
    inBlock &= ~kValueInBlock;
    value = copy;
}

bool IniNode::NameIs(const WCHAR* text) const { return name && text && _wcsicmp(name, text) == 0; }

int IniNode::ChildCount() const { return children ? children->count : 0; }

IniNode* IniNode::ChildAt(int index) const { return static_cast<IniNode*>(children->items[index]); }

const WCHAR* IniNode::FindValue(const WCHAR* key) const
{
    for (int i = 0; i < ChildCount(); ++i) {
        IniNode* child = ChildAt(i);
        if (child && !child->container && child->NameIs(key))
            return child->value;
    }
    return nullptr;
}

IniNode* IniNode::FindSection(const WCHAR* sectionName) const
{
    for (int i = 0; i < ChildCount(); ++i) {
        IniNode* child = ChildAt(i);
        if (child && child->container && child->NameIs(sectionName))
            return child;
    }
    return nullptr;
}

void IniNode::AddChild(IniNode* node)
{
    if (!node)
        return;
    if (!children || children->Push(node) != 0)
        delete node;
}

const WCHAR* IniNode::FindValue(const IniNode* node, const WCHAR* key) { return node ? node->FindValue(key) : nullptr; }

IniNode* IniNode::FindSection(const IniNode* node, const WCHAR* sectionName)
{
    return node ? node->FindSection(sectionName) : nullptr;
}

int IniNode::ChildCount(const IniNode* node) { return node ? node->ChildCount() : 0; }

void ThrowInvalidFile(const WCHAR* path)
{
    // A path too long for the message is cut; the message is always terminated.
    swprintf(invalidFileMessage, kMessageSize, u"Invalid file: %s", OrEmpty(path));
    throw static_cast<const WCHAR*>(invalidFileMessage);
}

IniNode* ReadIniFile(const WCHAR* path)
{
    if (!path)
        ThrowInvalidFile(path);
    // The file layer's one reader of outside files: it never blocks on a FIFO, takes regular
    // files only and refuses one beyond the limit before reading it.
    const kernel::FileContent file = kernel::ReadRegularFile(kernel::HostPath(path), kIniFileLimit);
    if (file.error == ERROR_FILE_TOO_LARGE) {
        swprintf(invalidFileMessage, kMessageSize, u"File too large (over 16 MB, a skin is a few kilobytes): %s",
                 OrEmpty(path));
        throw static_cast<const WCHAR*>(invalidFileMessage);
    }
    if (file.error != ERROR_SUCCESS)
        ThrowInvalidFile(path);
    auto* root = new (std::nothrow) IniNode(u"Root", true);
    if (!root || file.bytes.size() < 2)
        return root;
    // The bytes go through the reader in pieces. Units are little-endian, assembled bytewise so
    // that no alignment is assumed; an odd last byte is ignored.
    Parser parser(root);
    constexpr std::size_t kPiece = 8192;
    WCHAR units[kPiece];
    const auto* bytes = reinterpret_cast<const unsigned char*>(file.bytes.data());
    const std::size_t count = file.bytes.size() / 2;
    for (std::size_t done = 0; done < count;) {
        const std::size_t n = std::min(kPiece, count - done);
        for (std::size_t i = 0; i < n; ++i)
            units[i] = static_cast<WCHAR>(bytes[2 * (done + i)] | (bytes[2 * (done + i) + 1] << 8));
        parser.Run(units, n);
        done += n;
    }
    return root;
}

// The header and entries of one section, appended to out.
static bool AppendSection(std::u16string& out, IniNode* section)
{
    if (!section || !section->container)
        return false;
    AppendLine(out, u"[%s]\r\n", OrEmpty(section->name));
    for (int i = 0; i < section->ChildCount(); ++i) {
        IniNode* entry = section->ChildAt(i);
        if (entry && !entry->container)
            AppendLine(out, u"%s=%s\r\n", OrEmpty(entry->name), OrEmpty(entry->value));
    }
    return true;
}

int WriteIniSection(HANDLE file, IniNode* section)
{
    std::u16string text;
    return AppendSection(text, section) && WriteUnits(file, text.data(), text.size()) ? 1 : 0;
}

int WriteIniFile(IniNode* root, const WCHAR* path)
{
    if (!root || !path || !*path)
        return 0;
    // The file layer's atomic replace: the old file stays whole until the new one is complete,
    // and a read-only, special or unreachable target is refused (the reason in the last error).
    const std::u16string text = IniText(root);
    return kernel::ReplaceFileContent(kernel::HostPath(path), text.data(), text.size() * sizeof(WCHAR)) == ERROR_SUCCESS
               ? 1
               : 0;
}

std::u16string IniText(IniNode* root)
{
    std::u16string text(1, u'\uFEFF');
    for (int i = 0; root && i < root->ChildCount(); ++i)
        AppendSection(text, root->ChildAt(i));
    return text;
}

IniNode* ParseIniText(const WCHAR* units, std::size_t count)
{
    auto* root = new (std::nothrow) IniNode(u"Root", true);
    if (!root || !units || count == 0)
        return root;
    // The reader skips everything before the first header, the byte-order mark with it.
    Parser parser(root);
    parser.Run(units, count);
    return root;
}
