/*
 * Keeps the simulated battery, power, memory, storage, card and backlight figures, set through
 * calls or read from a text profile. They live in one State guarded by lock_: getters copy out of
 * it, and changes are made under the lock, with listeners called after it is released. A profile
 * is parsed line by line into a copy of the state, its total and free pairs are checked at the
 * end, and the result is published with one notification. ProfileText writes the state in the same
 * format for RestoreProfileText to read. Device() holds the shared instance and loads the profile
 * named by the environment on first use.
 */
#include "platform/kernel/device.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "platform/crt/wide.h"
#include "platform/kernel/files.h"

namespace {

// Device paths compare folded, with slashes as backslashes and no trailing backslash.
std::u16string CardKey(std::u16string_view path)
{
    std::u16string key;
    key.reserve(path.size());
    for (WCHAR unit : path)
        key.push_back(unit == u'/' ? u'\\' : wide::FoldCase(unit));
    // A lone backslash is kept, so the root still has a key: "/1/" becomes "\1" and "/" becomes
    // "\".
    while (key.size() > 1 && key.back() == u'\\')
        key.pop_back();
    return key;
}

// Backlight value names compare folded.
std::u16string FoldedName(std::u16string_view name)
{
    std::u16string folded(name);
    for (WCHAR& unit : folded)
        unit = wide::FoldCase(unit);
    return folded;
}

// Returns a view into the same memory. A '\r' is taken only from the end, which lets files with CR
// LF line ends read like those with LF.
std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// Changes ASCII letters only, so UTF-8 bytes pass through and the length stays the same. The
// profile handlers depend on that when they cut the raw key at offsets matched in the lowered one.
std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// Decimal or 0x hexadecimal, with an optional K/M/G/T multiplier when sized.
bool ParseNumber(std::string_view text, bool sized, std::uint64_t* out)
{
    // Writes to out only on success. With sized set, "64M" gives 64 * 1048576 = 67108864, and
    // "0x10K" gives 16 * 1024 = 16384.
    std::uint64_t multiplier = 1;
    if (sized && !text.empty()) {
        switch (text.back()) {
        case 'k':
        case 'K':
            multiplier = 1ull << 10;
            break;
        case 'm':
        case 'M':
            multiplier = 1ull << 20;
            break;
        case 'g':
        case 'G':
            multiplier = 1ull << 30;
            break;
        case 't':
        case 'T':
            multiplier = 1ull << 40;
            break;
        default:
            break;
        }
        // Spaces before the suffix are allowed, as in "64 M". A suffix with no number leaves an
        // empty text, refused below.
        if (multiplier != 1)
            text = Trim(text.substr(0, text.size() - 1));
    }
    int base = 10;
    // A bare "0x" is not taken as a prefix; it is read as decimal and refused at the 'x'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty())
        return false;
    std::uint64_t value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        // Tested before multiplying, because unsigned arithmetic would wrap around silently and
        // give a small, wrong value.
        if (value > (std::numeric_limits<std::uint64_t>::max() - static_cast<std::uint64_t>(digit)) / base)
            return false;
        value = value * base + static_cast<std::uint64_t>(digit);
    }
    // "16777216T" would be 2^24 * 2^40 = 2^64, one more than fits, and is refused here.
    if (value > std::numeric_limits<std::uint64_t>::max() / multiplier)
        return false;
    *out = value * multiplier;
    return true;
}

// Profile text in a message: control characters and bytes that are not UTF-8 as \xNN escapes,
// so that a damaged file cannot write raw bytes to the terminal; long texts cut.
std::string Printable(std::string_view text)
{
    // Compared with the output length before each step, so the last character or escape may pass
    // it: 79 bytes plus a four-byte escape make 83, before the "..." is added.
    constexpr std::size_t kMaxShown = 80;
    std::string out;
    std::size_t i = 0;
    while (i < text.size() && out.size() < kMaxShown) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte tells the length of the sequence; 0 marks a byte that cannot start one.
        std::size_t length = c < 0x80             ? 1
                             : (c & 0xE0) == 0xC0 ? 2
                             : (c & 0xF0) == 0xE0 ? 3
                             : (c & 0xF8) == 0xF0 ? 4
                                                  : 0;
        // Also refuses a sequence cut off by the end of the text, which keeps the loop below from
        // reading past it.
        bool valid = length > 0 && i + length <= text.size() && !(length == 1 && (c < 0x20 || c == 0x7F));
        for (std::size_t k = 1; valid && k < length; ++k)
            valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        // Overlong forms and the C1 controls (U+0080..U+009F), which terminals act on.
        if (valid && length == 2)
            valid = c > 0xC2 || (c == 0xC2 && static_cast<unsigned char>(text[i + 1]) >= 0xA0);
        // A bad byte is escaped alone and the scan goes on at the next one, so readable text right
        // after it still shows.
        if (valid) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            out += escape;
            ++i;
        }
    }
    if (i < text.size())
        out += "...";
    return out;
}

constexpr std::uint64_t kMaxProfileBytes = 1 << 20;
// Errors past this number are only counted; Finish adds one closing line with how many there were.
constexpr int kMaxProfileErrors = 20;

// A pair of total and free read from separate lines, checked when the profile ends.
struct PendingAmount {
    // Optional, so that a size of 0 can be told from a line that never came.
    std::optional<std::uint64_t> total;
    std::optional<std::uint64_t> free;
    // Used by cards only.
    std::optional<bool> present;
    // The line that last touched this amount; a missing partner is reported there.
    int line = 0;
};

} // namespace

namespace kernel {

// The change runs with lock_ held and must not call a method that takes it again, since std::mutex
// is not recursive. Listeners are told even when the new value equals the old one.
template <typename Change>
void SimulatedDevice::Modify(Change change)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        change(state_);
    }
    Notify();
}

// Calls a copy of the list with the lock released, so a listener may read the device, change it,
// or subscribe and unsubscribe without a deadlock. A change to the list counts from the next
// notification.
void SimulatedDevice::Notify()
{
    std::vector<Listener> listeners;
    {
        std::lock_guard<std::mutex> guard(lock_);
        for (const auto& entry : listeners_)
            listeners.push_back(entry.second);
    }
    for (const Listener& listener : listeners)
        listener();
}

// Empty means that this figure is not simulated; the same holds for the other optional figures.
std::optional<BYTE> SimulatedDevice::BatteryPercent() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return state_.batteryPercent;
}

// An empty percent takes the figure out of the simulation again.
void SimulatedDevice::SetBatteryPercent(std::optional<BYTE> percent)
{
    Modify([&](State& s) { s.batteryPercent = percent; });
}

std::optional<BYTE> SimulatedDevice::BatteryFlag() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return state_.batteryFlag;
}

void SimulatedDevice::SetBatteryFlag(std::optional<BYTE> flag)
{
    Modify([&](State& s) { s.batteryFlag = flag; });
}

std::optional<BYTE> SimulatedDevice::AcLineStatus() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return state_.acLine;
}

void SimulatedDevice::SetAcLineStatus(std::optional<BYTE> status)
{
    Modify([&](State& s) { s.acLine = status; });
}

// Total and free are copied together under the lock, so a caller never sees halves of two
// different settings.
std::optional<SimulatedAmount> SimulatedDevice::Memory() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return state_.memory;
}

void SimulatedDevice::SetMemory(std::optional<SimulatedAmount> memory)
{
    Modify([&](State& s) { s.memory = memory; });
}

std::optional<SimulatedAmount> SimulatedDevice::Store() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return state_.store;
}

void SimulatedDevice::SetStore(std::optional<SimulatedAmount> store)
{
    Modify([&](State& s) { s.store = store; });
}

// Paths are matched by CardKey, which keeps one entry to a folded path. Replacing a card leaves
// the first spelling of its path and its place in the list; an empty card removes the entry, or
// does nothing when there is none.
void SimulatedDevice::SetCard(std::u16string_view path, std::optional<SimulatedCard> card)
{
    std::u16string key = CardKey(path);
    Modify([&](State& s) {
        for (auto it = s.cards.begin(); it != s.cards.end(); ++it) {
            if (CardKey(it->first) == key) {
                if (card)
                    it->second = *card;
                else
                    s.cards.erase(it);
                // The search must stop here: erasing has made the iterator invalid.
                return;
            }
        }
        if (card)
            s.cards.emplace_back(std::u16string(path), *card);
    });
}

// The card with the longest matching path wins. With cards at "\1" and "\1\2", the path "\1\2\3"
// gets the second one, while "\12" gets neither, because a match has to end at a separator.
std::optional<SimulatedCard> SimulatedDevice::CardFor(std::u16string_view path) const
{
    std::u16string wanted = CardKey(path);
    std::lock_guard<std::mutex> guard(lock_);
    std::optional<SimulatedCard> best;
    std::size_t bestLength = 0;
    for (const auto& [cardPath, card] : state_.cards) {
        std::u16string key = CardKey(cardPath);
        // After CardKey only the root key "\" still ends in a backslash; it holds every path that
        // starts with one.
        bool holds = wanted == key || (wanted.size() > key.size() && wanted.compare(0, key.size(), key) == 0 &&
                                       (key.back() == u'\\' || wanted[key.size()] == u'\\'));
        if (holds && (!best || key.size() > bestLength)) {
            best = card;
            bestLength = key.size();
        }
    }
    return best;
}

std::vector<std::pair<std::u16string, SimulatedCard>> SimulatedDevice::Cards() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return state_.cards;
}

BacklightMode SimulatedDevice::Backlight() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return state_.backlight;
}

std::vector<std::pair<std::u16string, DWORD>> SimulatedDevice::BacklightValues() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return state_.backlightValues;
}

// Setting a value switches the backlight to Values mode, whatever it was before. A name already
// there in other letter case keeps its spelling and only gets the new number.
void SimulatedDevice::SetBacklightValue(std::u16string_view name, DWORD value)
{
    Modify([&](State& s) {
        s.backlight = BacklightMode::Values;
        for (auto& entry : s.backlightValues) {
            if (wide::EqualNoCase(entry.first, name)) {
                entry.second = value;
                return;
            }
        }
        s.backlightValues.emplace_back(std::u16string(name), value);
    });
}

// The mode stays as it is, so removing the last value leaves a simulated backlight without values.
void SimulatedDevice::RemoveBacklightValue(std::u16string_view name)
{
    Modify([&](State& s) {
        std::erase_if(s.backlightValues, [&](const auto& entry) { return wide::EqualNoCase(entry.first, name); });
    });
}

void SimulatedDevice::SetBacklightMode(BacklightMode mode)
{
    Modify([&](State& s) {
        s.backlight = mode;
        // Values exist only in Values mode, so a later SetBacklightValue does not bring back old
        // ones.
        if (mode != BacklightMode::Values)
            s.backlightValues.clear();
    });
}

// Subscriptions are not part of State: listeners stay and are told of the reset.
void SimulatedDevice::Reset()
{
    Modify([](State& s) { s = State{}; });
}

// The id is what Unsubscribe needs later. The listener is not called now, only at the next change.
int SimulatedDevice::Subscribe(Listener listener)
{
    std::lock_guard<std::mutex> guard(lock_);
    int id = nextListener_++;
    listeners_.emplace_back(id, std::move(listener));
    return id;
}

// An unknown id changes nothing.
void SimulatedDevice::Unsubscribe(int id)
{
    std::lock_guard<std::mutex> guard(lock_);
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

// Reads the lines of a profile into a copy of the device's state.
struct SimulatedDevice::ProfileReader {
    ProfileReader(State start, std::vector<std::string>* errorList) : next(std::move(start)), errors(errorList) {}

    // Begins as the device's present state, so figures the profile does not name keep their
    // values.
    State next;
    // May be null; then only clean tells of damage.
    std::vector<std::string>* errors;
    int reported = 0;
    bool clean = true;
    // Held apart from next until Finish, since total and free may come in either order with other
    // lines between them.
    PendingAmount memory, store;
    std::vector<std::pair<std::u16string, PendingAmount>> cards;
    // The cards above by their folded path: a profile of many card lines reads in linear time.
    std::unordered_map<std::u16string, std::size_t> cardIndex;
    // next.backlightValues by folded name, made at the first backlight line.
    std::unordered_map<std::u16string, std::size_t> backlightIndex;
    // Must be reset whenever next.backlightValues is emptied, or the index would name positions
    // that no longer exist.
    bool backlightIndexed = false;
    // The line being read.
    int lineNumber = 0;
    // Views into the profile text, set by Line before it calls a handler. The raw key keeps the
    // letter case of paths and value names.
    std::string_view rawKey, value;

    void Fail(int line, const std::string& message)
    {
        // Cleared even without an error list, so the answer does not depend on whether messages
        // are wanted.
        clean = false;
        // A damaged file (random bytes) has a damaged line everywhere: a screenful is enough.
        if (errors && ++reported <= kMaxProfileErrors)
            errors->push_back("line " + std::to_string(line) + ": " + message);
    }

    // The field comes as a pointer to member, which lets one function serve all the byte keys. A
    // refused value leaves the field as it was.
    void ByteValue(std::optional<BYTE> State::*field)
    {
        std::uint64_t number = 0;
        if (!ParseNumber(value, false, &number) || number > 255)
            Fail(lineNumber, "expected a number from 0 to 255 for " + Printable(rawKey));
        else
            next.*field = static_cast<BYTE>(number);
    }

    void SizeValue(PendingAmount* amount, std::optional<std::uint64_t> PendingAmount::*field)
    {
        std::uint64_t number = 0;
        if (!ParseNumber(value, true, &number)) {
            Fail(lineNumber, "expected a size in bytes (suffix K, M, G or T) for " + Printable(rawKey));
            return;
        }
        // When a key is repeated, its last valid line wins.
        amount->*field = number;
        amount->line = lineNumber;
    }

    void CardValue()
    {
        // The last "]." ends the path, so the path itself may contain one: "card[\1].2].total" has
        // the path "\1].2". The 5 below is the length of "card[", which the key is known to begin
        // with.
        const std::size_t close = rawKey.rfind("].");
        const std::string field = close == std::string_view::npos ? std::string() : Lower(rawKey.substr(close + 2));
        const std::u16string path =
            close == std::string_view::npos ? std::u16string() : wide::FromUtf8(rawKey.substr(5, close - 5));
        if (path.empty() || (field != "total" && field != "free" && field != "present")) {
            Fail(lineNumber, "expected card[PATH].total, .free or .present");
            return;
        }
        // cards.size() is read before the append, so it is the index a new card will get.
        const auto [found, added] = cardIndex.try_emplace(CardKey(path), cards.size());
        if (added)
            cards.emplace_back(path, PendingAmount{});
        // Taken only after the append, which may move the vector's elements.
        PendingAmount* card = &cards[found->second].second;
        if (field != "present") {
            SizeValue(card, field == "total" ? &PendingAmount::total : &PendingAmount::free);
            return;
        }
        // A 1 does not complete the card; Finish still asks for both sizes.
        if (value == "0" || value == "1")
            card->present = value == "1";
        else
            Fail(lineNumber, "expected 0 or 1 for " + Printable(rawKey));
        card->line = lineNumber;
    }

    void BacklightAbsent()
    {
        if (Lower(value) != "absent") {
            Fail(lineNumber, "expected backlight = absent");
            return;
        }
        // The later line wins: this drops the values before it, and a backlight.NAME line after it
        // starts a new, empty set.
        next.backlight = BacklightMode::Absent;
        next.backlightValues.clear();
        backlightIndexed = false;
    }

    void BacklightValue()
    {
        // Skips the 10 characters of "backlight."; "@" stands for the value with an empty name, as
        // ProfileText writes it.
        std::u16string name = wide::FromUtf8(rawKey.substr(10));
        if (name == u"@")
            name.clear();
        std::uint64_t number = 0;
        if (!ParseNumber(value, false, &number) || number > 0xFFFFFFFFu) {
            Fail(lineNumber, "expected a 32-bit number for " + Printable(rawKey));
            return;
        }
        // The first value after another mode begins with an empty list.
        if (next.backlight != BacklightMode::Values) {
            next.backlight = BacklightMode::Values;
            next.backlightValues.clear();
            backlightIndexed = false;
        }
        // Built from the values already in next, so a profile line can replace one the device held
        // before.
        if (!backlightIndexed) {
            backlightIndex.clear();
            for (std::size_t i = 0; i < next.backlightValues.size(); ++i)
                backlightIndex.try_emplace(FoldedName(next.backlightValues[i].first), i);
            backlightIndexed = true;
        }
        const auto [at, added] = backlightIndex.try_emplace(FoldedName(name), next.backlightValues.size());
        if (added)
            next.backlightValues.emplace_back(name, static_cast<DWORD>(number));
        else
            next.backlightValues[at->second].second = static_cast<DWORD>(number);
    }

    // An entry of the table that Line searches; apply gets the reader with rawKey and value
    // already set.
    struct Key {
        std::string_view name;
        void (*apply)(ProfileReader& reader);
    };
    static const Key kKeys[];

    void Line(int number, std::string_view line);

    // Amounts come in pairs of lines, checked once every line is read.
    void Finish()
    {
        // With neither line read, the field keeps what it held; with only one, the pair is
        // reported and the field is also left alone.
        auto finishAmount = [&](const PendingAmount& pending, const char* name, std::optional<SimulatedAmount>* field) {
            if (!pending.total && !pending.free)
                return;
            if (!pending.total || !pending.free) {
                Fail(pending.line, std::string(name) + " needs both .total and .free");
                return;
            }
            *field = SimulatedAmount{*pending.total, *pending.free};
        };
        finishAmount(memory, "memory", &next.memory);
        finishAmount(store, "store", &next.store);
        // The cards held before, by folded path; a card of the profile replaces its entry.
        std::unordered_map<std::u16string, std::size_t> held;
        for (std::size_t i = 0; i < next.cards.size(); ++i)
            held.try_emplace(CardKey(next.cards[i].first), i);
        for (const auto& [path, pending] : cards) {
            SimulatedCard card;
            // An empty optional is not equal to false, so only a card with present = 0 comes here;
            // sizes given along with it are dropped.
            if (pending.present == false) {
                card.present = false;
            } else if (pending.total && pending.free) {
                card.total = *pending.total;
                card.free = *pending.free;
            } else {
                Fail(pending.line, "card[" + Printable(wide::ToUtf8(path)) + "] needs both .total and .free");
                continue;
            }
            // A replaced card keeps its place in the list but takes the spelling of the path from
            // the profile.
            const auto [at, added] = held.try_emplace(CardKey(path), next.cards.size());
            if (added)
                next.cards.emplace_back(path, card);
            else
                next.cards[at->second] = {path, card};
        }
        // With 25 failures the list gets 20 messages and then "and 5 more damaged lines".
        if (errors && reported > kMaxProfileErrors)
            errors->push_back("and " + std::to_string(reported - kMaxProfileErrors) + " more damaged lines");
    }
};

// The keys of a profile; a key ending in "[" or "." names a family (card[PATH].total,
// backlight.NAME).
const SimulatedDevice::ProfileReader::Key SimulatedDevice::ProfileReader::kKeys[] = {
    // clang-format off
    {"battery.percent", [](ProfileReader& r) { r.ByteValue(&State::batteryPercent); }},
    {"battery.flag",    [](ProfileReader& r) { r.ByteValue(&State::batteryFlag); }},
    {"ac.line",         [](ProfileReader& r) { r.ByteValue(&State::acLine); }},
    {"memory.total",    [](ProfileReader& r) { r.SizeValue(&r.memory, &PendingAmount::total); }},
    {"memory.free",     [](ProfileReader& r) { r.SizeValue(&r.memory, &PendingAmount::free); }},
    {"store.total",     [](ProfileReader& r) { r.SizeValue(&r.store, &PendingAmount::total); }},
    {"store.free",      [](ProfileReader& r) { r.SizeValue(&r.store, &PendingAmount::free); }},
    {"card[",           [](ProfileReader& r) { r.CardValue(); }},
    {"backlight",       [](ProfileReader& r) { r.BacklightAbsent(); }},
    {"backlight.",      [](ProfileReader& r) { r.BacklightValue(); }},
    // clang-format on
};

void SimulatedDevice::ProfileReader::Line(int number, std::string_view line)
{
    lineNumber = number;
    // Comments take a whole line; a '#' or ';' further along is part of the key or value.
    if (line.empty() || line[0] == '#' || line[0] == ';')
        return;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
        Fail(lineNumber, "expected key = value");
        return;
    }
    rawKey = Trim(line.substr(0, equals));
    value = Trim(line.substr(equals + 1));
    const std::string key = Lower(rawKey);
    for (const Key& entry : kKeys) {
        // Families match by prefix and the rest exactly, so "backlight" and "backlight." can stand
        // side by side. Names in kKeys must be lower case, as they are compared with the lowered
        // key.
        const bool family = entry.name.back() == '[' || entry.name.back() == '.';
        if (family ? key.starts_with(entry.name) : key == entry.name) {
            entry.apply(*this);
            return;
        }
    }
    Fail(lineNumber, "unknown key " + Printable(rawKey));
}

// Damaged lines are reported and skipped while the others still take effect; false means that at
// least one failed. Figures the text does not name stay as they were.
bool SimulatedDevice::ApplyProfile(std::string_view text, std::vector<std::string>* errors)
{
    // Parsed into a copy first and published in one step: one notification for the whole file.
    State start;
    {
        std::lock_guard<std::mutex> guard(lock_);
        start = state_;
    }
    ProfileReader reader(std::move(start), errors);
    int lineNumber = 0;
    // Skips a UTF-8 byte order mark, which would otherwise become part of the first key.
    std::size_t at = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    // Going on at text.size() reads the last line when it has no newline; after a final newline it
    // yields one empty line, which Line ignores. The step to size + 1 ends the loop.
    while (at <= text.size()) {
        const std::size_t end = text.find('\n', at);
        reader.Line(++lineNumber, Trim(text.substr(at, end == std::string_view::npos ? text.npos : end - at)));
        at = end == std::string_view::npos ? text.size() + 1 : end + 1;
    }
    reader.Finish();
    {
        std::lock_guard<std::mutex> guard(lock_);
        state_ = std::move(reader.next);
    }
    // Called after the lock is released, as Notify takes it itself.
    Notify();
    return reader.clean;
}

bool SimulatedDevice::LoadProfile(const std::string& path, std::vector<std::string>* errors)
{
    // Through the one reader of outside files: a FIFO cannot hang us, /dev/zero cannot fill
    // memory, a folder is no profile.
    const FileContent file = ReadRegularFile(path, kMaxProfileBytes);
    // A file that cannot be read leaves the present state untouched and tells no listener.
    if (file.error != ERROR_SUCCESS) {
        if (errors)
            errors->push_back(path + ": " + DescribeError(file.error) +
                              (file.error == ERROR_FILE_TOO_LARGE ? " (a profile is at most 1 MB)" : ""));
        return false;
    }
    {
        // The profile replaces the whole state instead of adding to it. No notification is sent
        // here, so listeners hear once, when ApplyProfile publishes the result.
        std::lock_guard<std::mutex> guard(lock_);
        state_ = State{};
    }
    // Collected apart so that each message can be given the path in front.
    std::vector<std::string> lineErrors;
    bool clean = ApplyProfile(file.bytes, &lineErrors);
    if (errors)
        for (const std::string& error : lineErrors)
            errors->push_back(path + ": " + error);
    return clean;
}

// Figures that are not simulated are left out. The text is built from one copy of the state, so
// all its lines belong to the same moment, and the lock is not held while it is put together.
std::string SimulatedDevice::ProfileText() const
{
    State s;
    {
        std::lock_guard<std::mutex> guard(lock_);
        s = state_;
    }
    std::string text;
    const auto line = [&text](const std::string& key, std::uint64_t value) {
        text += key + " = " + std::to_string(value) + "\n";
    };
    if (s.batteryPercent)
        line("battery.percent", *s.batteryPercent);
    if (s.batteryFlag)
        line("battery.flag", *s.batteryFlag);
    if (s.acLine)
        line("ac.line", *s.acLine);
    if (s.memory) {
        line("memory.total", s.memory->total);
        line("memory.free", s.memory->free);
    }
    if (s.store) {
        line("store.total", s.store->total);
        line("store.free", s.store->free);
    }
    for (const auto& [path, card] : s.cards) {
        const std::string key = "card[" + wide::ToUtf8(path) + "].";
        // An absent card needs no sizes; Finish accepts present = 0 alone when the text is read
        // back.
        if (!card.present) {
            line(key + "present", 0);
            continue;
        }
        line(key + "total", card.total);
        line(key + "free", card.free);
    }
    // Host mode writes no line, which reads back as Host from a blank state.
    if (s.backlight == BacklightMode::Absent)
        text += "backlight = absent\n";
    for (const auto& [name, value] : s.backlightValues)
        line("backlight." + (name.empty() ? std::string("@") : wide::ToUtf8(name)), value);
    return text;
}

// Starts from a blank state, unlike ApplyProfile, so a figure missing from the text ends up unset.
bool SimulatedDevice::RestoreProfileText(std::string_view text, std::vector<std::string>* errors)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        state_ = State{};
    }
    return ApplyProfile(text, errors);
}

bool SimulatedDevice::Simulated() const
{
    std::lock_guard<std::mutex> guard(lock_);
    const State& s = state_;
    // The optionals are tested for being set, not for their value: a battery at 0 percent counts
    // as simulated.
    return s.batteryPercent || s.batteryFlag || s.acLine || s.memory || s.store || !s.cards.empty() ||
           s.backlight != BacklightMode::Host;
}

// The first call reads the profile; other threads calling meanwhile wait in call_once until it is
// loaded.
SimulatedDevice& Device()
{
    static SimulatedDevice device;
    static std::once_flag profileRead;
    std::call_once(profileRead, [] {
        // Unset or empty leaves the device with nothing simulated.
        const char* profile = std::getenv("GARBWISE_DEVICE_PROFILE");
        if (!profile || !*profile)
            return;
        std::vector<std::string> errors;
        device.LoadProfile(profile, &errors);
        // Damage is only reported; the lines that could be read stay in force.
        for (const std::string& error : errors)
            std::fprintf(stderr, "garbwise: device profile %s\n", error.c_str());
    });
    return device;
}

} // namespace kernel
