// The simulated device: one place that overrides the figures the device's services report.
// Every figure left unset is the host's. Tests set it directly, a device-profile file sets it
// for a whole run, and the emulator panel sets it while the editor runs; listeners hear of every
// change so the screen can repaint.
//
// Device-profile file, named by the environment variable GARBWISE_DEVICE_PROFILE and read at the
// first use of Device(). UTF-8 text, one "key = value" per line; blank lines and lines starting
// with '#' or ';' are ignored; keys compare without regard to case (backlight value names keep
// theirs). Numbers are decimal or 0x hexadecimal; sizes are bytes and may end in K, M, G or T
// (powers of 1024).
//   battery.percent = 45          0..255 (255: the device has no figure)
//   battery.flag = 8              0..255: 1 high, 2 low, 4 critical, 8 charging, 128 no battery
//   ac.line = 1                   0 offline, 1 online, 2 backup power, 255 unknown
//   memory.total = 64M            program memory; needs memory.free as well
//   memory.free = 30M
//   store.total = 128M            object store; needs store.free as well
//   store.free = 100M
//   card[\Storage Card].total = 2G        a card and every folder on it; needs .free as well
//   card[\Storage Card].free = 1500M
//   card[\Storage Card].present = 0       a slot without a card: queries of it fail
//   backlight.BrightNess = 10     a DWORD value of HKCU\ControlPanel\Backlight; @ names the
//                                 default value. Any such line replaces the whole key.
//   backlight = absent            no backlight key at all
// A damaged line is reported (file and line) and skipped; the rest of the file still applies.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/wintypes.h"

namespace kernel {

struct SimulatedAmount {
    std::uint64_t total = 0; // bytes
    std::uint64_t free = 0;  // bytes
};

struct SimulatedCard {
    bool present = true; // false: a slot without a card, whose queries fail
    std::uint64_t total = 0;
    std::uint64_t free = 0;
};

enum class BacklightMode {
    Host,   // the registry file's key
    Values, // exactly the simulated values
    Absent, // no key at all
};

class SimulatedDevice {
public:
    using Listener = std::function<void()>;

    // A simulated percent without a simulated flag gives the flag of that percent (high, low,
    // critical or 0), not the host's, which describes another battery.
    std::optional<BYTE> BatteryPercent() const;
    void SetBatteryPercent(std::optional<BYTE> percent);
    std::optional<BYTE> BatteryFlag() const;
    void SetBatteryFlag(std::optional<BYTE> flag);
    std::optional<BYTE> AcLineStatus() const;
    void SetAcLineStatus(std::optional<BYTE> status);

    std::optional<SimulatedAmount> Memory() const;
    void SetMemory(std::optional<SimulatedAmount> memory);
    std::optional<SimulatedAmount> Store() const;
    void SetStore(std::optional<SimulatedAmount> store);

    // Cards by device path (backslashes; case and a trailing backslash do not matter).
    // CardFor answers the card holding a path: the path itself or its nearest parent.
    void SetCard(std::u16string_view path, std::optional<SimulatedCard> card);
    std::optional<SimulatedCard> CardFor(std::u16string_view path) const;
    std::vector<std::pair<std::u16string, SimulatedCard>> Cards() const;

    // The key HKCU\ControlPanel\Backlight. Setting a value switches to BacklightMode::Values.
    BacklightMode Backlight() const;
    std::vector<std::pair<std::u16string, DWORD>> BacklightValues() const;
    void SetBacklightValue(std::u16string_view name, DWORD value);
    void RemoveBacklightValue(std::u16string_view name);
    void SetBacklightMode(BacklightMode mode); // Host and Absent drop the simulated values

    // Everything back to the host's figures.
    void Reset();

    // Listeners run after each change, outside the device's lock, on the caller's thread.
    int Subscribe(Listener listener);
    void Unsubscribe(int id);

    // Applies a profile's text over the current figures, with one notification. Each damaged
    // line adds "line N: message" to errors; answers true when there was none.
    bool ApplyProfile(std::string_view text, std::vector<std::string>* errors);
    // Reset, then the profile file. Answers false with a message when the file cannot be read;
    // line errors are prefixed with the path.
    bool LoadProfile(const std::string& path, std::vector<std::string>* errors);

    // The simulated figures as a profile's text, only those that are simulated (no figure
    // line: all are the host's). RestoreProfileText(ProfileText()) gives the same device: the
    // way to keep the simulated device over a restart of the editor, and the panel's presets.
    std::string ProfileText() const;
    // Reset, then the text, with one notification; answers false when a line was damaged.
    bool RestoreProfileText(std::string_view text, std::vector<std::string>* errors = nullptr);
    // True when any figure is simulated.
    bool Simulated() const;

private:
    struct State {
        std::optional<BYTE> batteryPercent;
        std::optional<BYTE> batteryFlag;
        std::optional<BYTE> acLine;
        std::optional<SimulatedAmount> memory;
        std::optional<SimulatedAmount> store;
        std::vector<std::pair<std::u16string, SimulatedCard>> cards;
        BacklightMode backlight = BacklightMode::Host;
        std::vector<std::pair<std::u16string, DWORD>> backlightValues;
    };
    struct ProfileReader; // reads a profile's lines into a State (device.cpp)
    template <typename Change>
    void Modify(Change change);
    void Notify();

    mutable std::mutex lock_;
    State state_;
    std::vector<std::pair<int, Listener>> listeners_;
    int nextListener_ = 1;
};

// The process's simulated device. The first call applies GARBWISE_DEVICE_PROFILE, writing any
// errors to standard error.
SimulatedDevice& Device();

} // namespace kernel
