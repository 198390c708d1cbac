// The desktop frame's settings file, read and written through QSettings in its INI form (which
// replaces the file through a temporary one).
#include "platform/device/settings.h"

#include <QSettings>
#include <QStringList>
#include <algorithm>
#include <cstdlib>

#include "platform/kernel/files.h"

namespace device {
namespace {

const QString kRecent = QStringLiteral("recent/skins");
const QString kZoom = QStringLiteral("view/zoom");
const QString kPanel = QStringLiteral("view/panel");
const QString kGrid = QStringLiteral("view/grid");
const QString kPresets = QStringLiteral("presets");

QSettings Open() { return QSettings(QString::fromStdString(SettingsFilePath()), QSettings::IniFormat); }

void SaveRecent(const QStringList& list) { Open().setValue(kRecent, list); }

QStringList LoadRecent()
{
    QStringList list = Open().value(kRecent).toStringList();
    list.removeAll(QString());
    list.removeDuplicates();
    while (list.size() > kRecentSkins)
        list.removeLast();
    return list;
}

std::optional<bool> Flag(const QString& key)
{
    const QVariant value = Open().value(key);
    if (!value.isValid())
        return std::nullopt;
    return value.toBool();
}

} // namespace

std::string SettingsFilePath()
{
    // XDG: a relative XDG_CONFIG_HOME is to be ignored.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
        return std::string(config) + "/garbwise/settings.ini";
    return kernel::HomeFolder() + "/.config/garbwise/settings.ini";
}

std::vector<std::string> RecentSkins()
{
    std::vector<std::string> paths;
    for (const QString& path : LoadRecent())
        paths.push_back(path.toStdString());
    return paths;
}

void RememberSkin(const std::string& hostPath)
{
    QStringList list = LoadRecent();
    const QString path = QString::fromStdString(hostPath);
    if (!list.isEmpty() && list.front() == path)
        return;
    list.removeAll(path);
    list.prepend(path);
    while (list.size() > kRecentSkins)
        list.removeLast();
    SaveRecent(list);
}

void ForgetSkin(const std::string& hostPath)
{
    QStringList list = LoadRecent();
    if (list.removeAll(QString::fromStdString(hostPath)) > 0)
        SaveRecent(list);
}

std::optional<int> SavedZoom()
{
    bool ok = false;
    const int zoom = Open().value(kZoom).toInt(&ok);
    if (!ok || zoom < 1 || zoom > 4)
        return std::nullopt;
    return zoom;
}

void SaveZoom(int zoom) { Open().setValue(kZoom, zoom); }

std::optional<bool> SavedPanelShown() { return Flag(kPanel); }

void SavePanelShown(bool shown) { Open().setValue(kPanel, shown); }

std::optional<bool> SavedGrid() { return Flag(kGrid); }

void SaveGrid(bool shown) { Open().setValue(kGrid, shown); }

std::vector<std::pair<std::string, std::string>> SavedPresets()
{
    std::vector<std::pair<std::string, std::string>> presets;
    QSettings settings = Open();
    const int count = std::min(settings.beginReadArray(kPresets), kMaxPresets);
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        const QString name = settings.value(QStringLiteral("name")).toString().trimmed();
        if (!name.isEmpty())
            presets.emplace_back(name.toStdString(),
                                 settings.value(QStringLiteral("profile")).toString().toStdString());
    }
    settings.endArray();
    return presets;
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
    QSettings settings = Open();
    settings.beginWriteArray(kPresets, static_cast<int>(presets.size()));
    for (int i = 0; i < static_cast<int>(presets.size()); ++i) {
        settings.setArrayIndex(i);
        settings.setValue(QStringLiteral("name"), QString::fromStdString(presets[static_cast<std::size_t>(i)].first));
        settings.setValue(QStringLiteral("profile"),
                          QString::fromStdString(presets[static_cast<std::size_t>(i)].second));
    }
    settings.endArray();
}

} // namespace device
