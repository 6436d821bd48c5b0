/*
 * Supplies the interface texts of the simulated Lightroom by language and key. The texts are held
 * in ordered lists of key and value, which table chooses from and completes with the Develop
 * labels. From there they go two ways: label looks up one text as it appears on screen, with
 * English filling gaps and without '&', while fileText writes a whole table as the text of a
 * translation file, with '&' kept and no gaps filled. The lists are constant and shared, so
 * callers get references and changes are made on copies.
 */
#include "Simulator/SimulatedLightroomStrings.hpp"

#include <algorithm>

namespace kestrune {
namespace {

// The fallback for the other languages: a key that is missing here and in the chosen language is
// shown as the key itself, so a new key belongs here first. Values are not unique, since
// "Exposure" stands under both a slider key and a dialog key; a text therefore does not lead back
// to one key. In the menu titles '&' sits in front of a letter, as in "Al&ways Show", and label
// takes it out.
const SimulatedLightroomStrings::Table english = {
    {"AgCameraRawUI/Exposure", "Exposure"},
    {"AgCameraRawUI/Contrast", "Contrast"},
    {"AgCameraRawUI/Highlights", "Highlights"},
    {"AgCameraRawUI/Shadows", "Shadows"},
    {"AgCameraRawUI/Whites", "Whites"},
    {"AgCameraRawUI/Blacks", "Blacks"},
    {"AgCameraRawUI/Temp", "Temp"},
    {"AgCameraRawUI/Tint", "Tint"},
    {"AgCameraRawUI/Texture", "Texture"},
    {"AgCameraRawUI/Clarity", "Clarity"},
    {"AgCameraRawUI/DehazeAmount", "Dehaze"},
    {"AgCameraRawUI/Vibrance", "Vibrance"},
    {"AgCameraRawUI/Saturation", "Saturation"},
    {"AgDevelop/CameraRawPanel/Basic/Tone", "Tone"},
    {"AgDevelop/CameraRawPanel/Basic/Presence", "Presence"},
    {"AgCameraRawUI/WhiteBalance/Short", "WB"},
    {"AgCameraRawNamedSettings/SaveNamedDialog/Basic", "Basic"},
    {"AgDevelop/ColorAdjustments/ColorMixer/Title", "Color Mixer"},
    {"AgCameraRawUI/HSLAdjustment/Hue", "Hue"},
    {"AgCameraRawUI/HSLAdjustment/Luminance", "Luminance"},
    {"AgCameraRawUI/HSLAdjustment/Red", "Red"},
    {"AgCameraRawUI/HSLAdjustment/Orange", "Orange"},
    {"AgCameraRawUI/HSLAdjustment/Yellow", "Yellow"},
    {"AgCameraRawUI/HSLAdjustment/Green", "Green"},
    {"AgCameraRawUI/HSLAdjustment/Aqua", "Aqua"},
    {"AgCameraRawUI/HSLAdjustment/Blue", "Blue"},
    {"AgCameraRawUI/HSLAdjustment/Purple", "Purple"},
    {"AgCameraRawUI/HSLAdjustment/Magenta", "Magenta"},
    {"AgDevelop/Menu/Settings", "&Settings"},
    {"AgDevelop/Menu/Photo/AutoSync", "Enable Auto Sync"},
    {"AgDevelop/Menu/Develop/SyncSettingsWithDialog", "Sync Settings..."},
    {"AgLibrary/Develop/SynchronizeTitle", "Synchronize Settings"},
    {"AgDevelop/PasteSettings/Dialogs/Masks/Title", "Paste Settings"},
    {"AgLibrary/Develop/SynchronizeAction", "Synchronize"},
    {"AgAppController/Cancel", "Cancel"},
    {"AgCameraRawNamedSettings/NamedSettingsControls/CheckAll", "Check All"},
    {"AgCameraRawNamedSettings/NamedSettingsControls/CheckNone", "Check None"},
    {"AgCameraRawNamedSettings/SaveNamedDialog/MaskGroup", "Masking"},
    {"AgCameraRawNamedSettings/SaveNamedDialog/ProcessVersion", "Process Version"},
    {"AgCameraRawNamedSettings/SaveNamedDialog/Transform", "Transform"},
    {"AgCameraRawNamedSettings/SaveNamedDialog/UprightMode", "Upright Mode"},
    {"AgCameraRawNamedSettings/SaveNamedDialog/UprightTransforms", "Upright Transforms"},
    {"AgCameraRawNamedSettings/SaveNamedDialog/ManualTransforms", "Manual Transform"},
    {"AgCameraRawNamedSettings/SaveNamedDialog/Crop", "Crop"},
    {"AgCameraRawNamedSettings/SaveNamedDialog/StraightenAngle", "Straighten Angle"},
    {"AgCameraRawNamedSettings/SaveNamedDialog/CropAspectRatio", "Aspect Ratio"},
    {"AgCameraRawNamedSettings/SaveNamedDialog/Remove", "Remove"},
    {"AgCameraRawNamedSettings/SaveNamedDialog/SpotRemoval", "Spot Removal"},
    {"AgCameraRawNamedSettings/SaveNamedDialog/ManualRemove", "Manual Remove"},
    {"AgCameraRawNamedSettings/SaveNamedDialog/GrayscaleMix", "B&W Mix"},
    {"AgCameraRawNamedSettings/SaveNamedDialog/TreatmentAndProfile", "Treatment & Profile"},
    {"AgCameraRawNamedSettings/SaveNamedDialog/WhiteBalance", "White Balance"},
    {"AgCameraRawNamedSettings/SaveNamedDialog/Exposure", "Exposure"},
    {"AgCameraRawNamedSettings/SaveNamedDialog/Contrast", "Contrast"},
    {"AgCameraRawNamedSettings/SaveNamedDialog/ToneCurve", "Tone Curve"},
    {"AgCameraRawNamedSettings/SaveNamedDialog/ColorGrading", "Color Grading"},
    {"AgCameraRawNamedSettings/SaveNamedDialog/Sharpening", "Sharpening"},
    {"AgCameraRawNamedSettings/SaveNamedDialog/Calibration", "Calibration"},
    {"AgDevelop/Menu/Tools", "&Tools"},
    {"AgDevelop/Menu/View/Crop", "&Crop"},
    {"AgDevelop/Menu/View/SpotRemoval", "&Remove"},
    {"AgDevelop/Menu/View/MaskGroup", "&Masking"},
    {"AgDevelop/Menu/View/Redeye", "Red &Eye"},
    {"AgDevelop/Toolbar/Localized/BrushSize", "Size"},
    {"AgDevelop/Toolbar/Localized/BrushFeather", "Feather"},
    {"AgDevelop/Toolbar/Localized/BrushFlow", "Flow"},
    {"AgDevelop/Toolbar/Localized/BrushDensity", "Density"},
    {"AgDevelop/Toolbar/Retouch/Size", "Size"},
    {"AgDevelop/Spot/Feather", "Feather"},
    {"AgDevelop/Spot/Opacity", "Opacity"},
    {"AgDevelop/Menu/Photo/ResetCrop", "Reset &Crop"},
    {"AgDevelop/Panel/ResetButton", "Reset"},
    {"AgDevelop/Panel/CopyFromPreviousButton", "Previous"},
    {"AgDevelop/Panel/SynchronizeButton", "Sync"},
    {"AgDevelop/Panel/SynchronizeButton/WithDialog", "Sync..."},
    {"AgDevelop/Panel/SynchronizeButton/Auto", "Auto Sync"},
    {"AgDevelop/AutoSyncSwitch/Enable/Tooltip", "Enable auto-sync changes to all selected images"},
    {"AgDevelop/AutoSyncSwitch/Disable/Tooltip", "Disable auto-sync changes to all selected images"},    {"AgMenu/App", "Lightroom Classic"},
    {"AgMenu/App/Preferences", "Preferences..."},
    {"AgMenu/App/CatalogSettings", "Catalog Settings..."},
    {"AgMenu/File", "&File"},
    {"AgMenu/File/NewCatalog", "New Catalog..."},
    {"AgMenu/File/PluginManager", "Plug-in Manager..."},
    {"AgPluginManager/Title", "Lightroom Plug-in Manager"},
    {"AgPluginManager/Add", "Add"},
    {"AgPluginManager/Remove", "Remove"},
    {"AgPluginManager/Done", "Done"},
    {"AgPluginManager/ShowInFinder", "Show in Finder"},
    {"AgPluginManager/Enable", "Enable"},
    {"AgPluginManager/Disable", "Disable"},
    {"AgPluginManager/Reload", "Reload Plug-in"},
    {"AgPluginManager/Status/Running", "Installed and running"},
    {"AgPluginManager/Status/Enabled", "Enabled"},
    {"AgPluginManager/Status/Disabled", "Disabled"},
    {"AgPluginManager/StatusSection", "Status"},
    {"AgPluginManager/StatusText/Running", "This plug-in is enabled and running."},
    {"AgPluginManager/StatusText/Enabled", "This plug-in is enabled. Lightroom loads it when it starts."},
    {"AgPluginManager/StatusText/Disabled", "This plug-in is disabled."},
    {"AgPluginManager/Path", "Path:"},
    {"AgPluginManager/BuiltIn", "Comes with Lightroom"},
    {"AgDevelop/Menu/View", "&View"},
    {"AgDevelop/Menu/View/ToolOverlay", "Tool &Overlay"},
    {"AgDevelop/Menu/View/ToolOverlay/AutoShow", "&Auto Show"},
    {"AgDevelop/Menu/View/ToolOverlay/AlwaysShow", "Al&ways Show"},
    {"AgDevelop/Menu/View/ToolOverlay/ShowSelected", "Show &Selected"},
    {"AgDevelop/Menu/View/ToolOverlay/NeverShow", "&Never Show"},
    {"AgDevelop/Toolbar/OverlayItem/Tooltip", "Show or hide the tool overlay (H)"},
    {"AgDevelop/Toolbar/OverlayItem/Auto", "Auto"},
    {"AgDevelop/Toolbar/OverlayItem/Always", "Always"},
    {"AgDevelop/Toolbar/OverlayItem/Selected", "Selected"},
    {"AgDevelop/Toolbar/OverlayItem/Never", "Never"},
};

// Keys must match the English ones character for character, because a mistyped key is not
// reported: label would quietly show the English text. One English word can need different German
// ones depending on the place: "Crop" is "Freistellen" in the dialog but
// "Freistellungsüberlagerung" in the menu, so a value should not be carried over from one key to
// another. Full stops and spaces belong to the text, as "Synchron." and "Synchron. ..." show.
const SimulatedLightroomStrings::Table german = {
    {"AgCameraRawUI/Exposure", "Belichtung"},
    {"AgCameraRawUI/Contrast", "Kontrast"},
    {"AgCameraRawUI/Highlights", "Lichter"},
    {"AgCameraRawUI/Shadows", "Tiefen"},
    {"AgCameraRawUI/Whites", "Weiß"},
    {"AgCameraRawUI/Blacks", "Schwarz"},
    {"AgCameraRawUI/Temp", "Temp."},
    {"AgCameraRawUI/Tint", "Tönung"},
    {"AgCameraRawUI/Texture", "Struktur"},
    {"AgCameraRawUI/Clarity", "Klarheit"},
    {"AgCameraRawUI/DehazeAmount", "Dunst entfernen"},
    {"AgCameraRawUI/Vibrance", "Dynamik"},
    {"AgCameraRawUI/Saturation", "Sättigung"},
    {"AgDevelop/CameraRawPanel/Basic/Tone", "Ton"},
    {"AgDevelop/CameraRawPanel/Basic/Presence", "Präsenz"},
    {"AgCameraRawUI/WhiteBalance/Short", "WA"},
    {"AgCameraRawNamedSettings/SaveNamedDialog/Basic", "Grundeinstellungen"},
    {"AgDevelop/ColorAdjustments/ColorMixer/Title", "Farbmischer"},
    {"AgCameraRawUI/HSLAdjustment/Hue", "Farbton"},
    {"AgCameraRawUI/HSLAdjustment/Luminance", "Luminanz"},
    {"AgCameraRawUI/HSLAdjustment/Red", "Rot"},
    {"AgCameraRawUI/HSLAdjustment/Orange", "Orange"},
    {"AgCameraRawUI/HSLAdjustment/Yellow", "Gelb"},
    {"AgCameraRawUI/HSLAdjustment/Green", "Grün"},
    {"AgCameraRawUI/HSLAdjustment/Aqua", "Aquamarin"},
    {"AgCameraRawUI/HSLAdjustment/Blue", "Blau"},
    {"AgCameraRawUI/HSLAdjustment/Purple", "Lila"},
    {"AgCameraRawUI/HSLAdjustment/Magenta", "Magenta"},
    {"AgDevelop/Menu/Settings", "&Einstellungen"},
    {"AgDevelop/Menu/Photo/AutoSync", "Automatisch synchronisieren aktivieren"},
    {"AgDevelop/Menu/Develop/SyncSettingsWithDialog", "Einstellungen synchronisieren..."},
    {"AgLibrary/Develop/SynchronizeTitle", "Einstellungen synchronisieren"},
    {"AgDevelop/PasteSettings/Dialogs/Masks/Title", "Einstellungen einfügen"},
    {"AgLibrary/Develop/SynchronizeAction", "Synchronisieren"},
    {"AgAppController/Cancel", "Abbrechen"},
    {"AgCameraRawNamedSettings/NamedSettingsControls/CheckAll", "Alle markieren"},
    {"AgCameraRawNamedSettings/NamedSettingsControls/CheckNone", "Keine markieren"},
    {"AgCameraRawNamedSettings/SaveNamedDialog/MaskGroup", "Maskieren"},
    {"AgCameraRawNamedSettings/SaveNamedDialog/ProcessVersion", "Prozessversion"},
    {"AgCameraRawNamedSettings/SaveNamedDialog/Transform", "Transformieren"},
    {"AgCameraRawNamedSettings/SaveNamedDialog/UprightMode", "Upright-Modus"},
    {"AgCameraRawNamedSettings/SaveNamedDialog/UprightTransforms", "Upright-Transformationen"},
    {"AgCameraRawNamedSettings/SaveNamedDialog/ManualTransforms", "Manuelle Transformation"},
    {"AgCameraRawNamedSettings/SaveNamedDialog/Crop", "Freistellen"},
    {"AgCameraRawNamedSettings/SaveNamedDialog/StraightenAngle", "Ausrichtungswinkel"},
    {"AgCameraRawNamedSettings/SaveNamedDialog/CropAspectRatio", "Seitenverhältnis"},
    {"AgCameraRawNamedSettings/SaveNamedDialog/Remove", "Entfernen"},
    {"AgCameraRawNamedSettings/SaveNamedDialog/SpotRemoval", "Bereichsreparatur"},
    {"AgCameraRawNamedSettings/SaveNamedDialog/ManualRemove", "Manuelles Entfernen"},
    {"AgCameraRawNamedSettings/SaveNamedDialog/GrayscaleMix", "S/W-Mischung"},
    {"AgCameraRawNamedSettings/SaveNamedDialog/TreatmentAndProfile", "Behandlung und Profil"},
    {"AgCameraRawNamedSettings/SaveNamedDialog/WhiteBalance", "Weißabgleich"},
    {"AgCameraRawNamedSettings/SaveNamedDialog/Exposure", "Belichtung"},
    {"AgCameraRawNamedSettings/SaveNamedDialog/Contrast", "Kontrast"},
    {"AgCameraRawNamedSettings/SaveNamedDialog/ToneCurve", "Gradationskurve"},
    {"AgCameraRawNamedSettings/SaveNamedDialog/ColorGrading", "Color-Grading"},
    {"AgCameraRawNamedSettings/SaveNamedDialog/Sharpening", "Schärfen"},
    {"AgCameraRawNamedSettings/SaveNamedDialog/Calibration", "Kalibrierung"},
    {"AgDevelop/Menu/Tools", "&Werkzeuge"},
    {"AgDevelop/Menu/View/Crop", "&Freistellungsüberlagerung"},
    {"AgDevelop/Menu/View/SpotRemoval", "&Entfernen"},
    {"AgDevelop/Menu/View/MaskGroup", "&Maskieren"},
    {"AgDevelop/Menu/View/Redeye", "&Rote-Augen-Korrektur"},
    {"AgDevelop/Toolbar/Localized/BrushSize", "Größe"},
    {"AgDevelop/Toolbar/Localized/BrushFeather", "Weiche Kante"},
    {"AgDevelop/Toolbar/Localized/BrushFlow", "Fluss"},
    {"AgDevelop/Toolbar/Localized/BrushDensity", "Dichte"},
    {"AgDevelop/Toolbar/Retouch/Size", "Größe"},
    {"AgDevelop/Spot/Feather", "Weiche Kante"},
    {"AgDevelop/Spot/Opacity", "Deckkraft"},
    {"AgDevelop/Menu/Photo/ResetCrop", "Freistellung &zurücksetzen"},
    {"AgDevelop/Panel/ResetButton", "Zurücksetzen"},
    {"AgDevelop/Panel/CopyFromPreviousButton", "Vorherige"},
    {"AgDevelop/Panel/SynchronizeButton", "Synchron."},
    {"AgDevelop/Panel/SynchronizeButton/WithDialog", "Synchron. ..."},
    {"AgDevelop/Panel/SynchronizeButton/Auto", "Autom. synchr."},
    {"AgDevelop/AutoSyncSwitch/Enable/Tooltip",
     "Automatisches Synchronisieren der Änderungen mit allen ausgewählten Bildern aktivieren"},
    {"AgDevelop/AutoSyncSwitch/Disable/Tooltip",
     "Automatisches Synchronisieren der Änderungen mit allen ausgewählten Bildern deaktivieren"},    {"AgMenu/App", "Lightroom Classic"},
    {"AgMenu/App/Preferences", "Voreinstellungen..."},
    {"AgMenu/App/CatalogSettings", "Katalogeinstellungen..."},
    {"AgMenu/File", "&Datei"},
    {"AgMenu/File/NewCatalog", "Neuer Katalog..."},
    {"AgMenu/File/PluginManager", "Zusatzmodul-Manager..."},
    {"AgPluginManager/Title", "Lightroom Zusatzmodul-Manager"},
    {"AgPluginManager/Add", "Hinzufügen"},
    {"AgPluginManager/Remove", "Entfernen"},
    {"AgPluginManager/Done", "Fertig"},
    {"AgPluginManager/ShowInFinder", "Im Finder anzeigen"},
    {"AgPluginManager/Enable", "Aktivieren"},
    {"AgPluginManager/Disable", "Deaktivieren"},
    {"AgPluginManager/Reload", "Zusatzmodul neu laden"},
    {"AgPluginManager/Status/Running", "Installiert und wird ausgeführt"},
    {"AgPluginManager/Status/Enabled", "Aktiviert"},
    {"AgPluginManager/Status/Disabled", "Deaktiviert"},
    {"AgPluginManager/StatusSection", "Status"},
    {"AgPluginManager/StatusText/Running", "Dieses Zusatzmodul ist aktiviert und wird ausgeführt."},
    {"AgPluginManager/StatusText/Enabled", "Dieses Zusatzmodul ist aktiviert. Lightroom lädt es beim Start."},
    {"AgPluginManager/StatusText/Disabled", "Dieses Zusatzmodul ist deaktiviert."},
    {"AgPluginManager/Path", "Pfad:"},
    {"AgPluginManager/BuiltIn", "Wird mit Lightroom geliefert"},
    {"AgDevelop/Menu/View", "&Ansicht"},
    {"AgDevelop/Menu/View/ToolOverlay", "&Werkzeugüberlagerung"},
    {"AgDevelop/Menu/View/ToolOverlay/AutoShow", "&Automatisch einblenden"},
    {"AgDevelop/Menu/View/ToolOverlay/AlwaysShow", "&Immer einblenden"},
    {"AgDevelop/Menu/View/ToolOverlay/ShowSelected", "Aus&gewählte einblenden"},
    {"AgDevelop/Menu/View/ToolOverlay/NeverShow", "&Nie einblenden"},
    {"AgDevelop/Toolbar/OverlayItem/Tooltip", "Werkzeugüberlagerung ein- oder ausblenden (H)"},
    {"AgDevelop/Toolbar/OverlayItem/Auto", "Automatisch"},
    {"AgDevelop/Toolbar/OverlayItem/Always", "Immer"},
    {"AgDevelop/Toolbar/OverlayItem/Selected", "Ausgewählt"},
    {"AgDevelop/Toolbar/OverlayItem/Never", "Nie"},
};

// Russian: the menu texts the application looks for, and the Develop captions it reads back.
const SimulatedLightroomStrings::Table russian = {
    {"AgCameraRawUI/Exposure", "Экспонир."},
    {"AgCameraRawUI/Contrast", "Контраст"},
    {"AgCameraRawUI/Temp", "Температура"},
    {"AgCameraRawUI/Tint", "Оттенок"},
    {"AgDevelop/Menu/Settings", "&Настройки"},
    {"AgDevelop/Menu/Photo/AutoSync", "Включить автосинхронизацию"},
    {"AgDevelop/Menu/Develop/SyncSettingsWithDialog", "Синхронизировать настройки..."},
    {"AgDevelop/Menu/Tools", "&Инструменты"},
    {"AgDevelop/Menu/View/Crop", "&Обрезка"},
    {"AgDevelop/Menu/View/SpotRemoval", "&Удаление"},
    {"AgDevelop/Menu/View/MaskGroup", "&Маскирование"},
    {"AgDevelop/Menu/View/Redeye", "Удаление эффекта &красных глаз"},
    {"AgDevelop/Menu/Photo/ResetCrop", "Сбросить &обрезку"},
    {"AgDevelop/Panel/ResetButton", "Сбросить"},
    {"AgMenu/App", "Lightroom Classic"},
    {"AgMenu/App/Preferences", "Установки..."},
    {"AgMenu/App/CatalogSettings", "Настройки каталога..."},
    {"AgMenu/File", "&Файл"},
    {"AgMenu/File/NewCatalog", "Новый каталог..."},
    {"AgMenu/File/PluginManager", "Менеджер внешних модулей..."},
    {"AgDevelop/AutoSyncSwitch/Enable/Tooltip", "Включить автосинхронизацию изменений для всех выбранных изображений"},
    {"AgDevelop/AutoSyncSwitch/Disable/Tooltip", "Отключить автосинхронизацию изменений для всех выбранных изображений"},
    {"AgDevelop/Menu/View", "&Вид"},
};

// Searches from the front and returns the first entry with exactly this key, so in a joined table
// an earlier entry hides a later one with the same key. The result points into the table and is
// valid only as long as the table is; null means that the key is absent, while an entry with an
// empty value still gives a pointer.
const std::string* find(const SimulatedLightroomStrings::Table& table, const std::string& key) {
    // The entries must be bound by reference: with a copy for each round, the address returned
    // below would belong to a loop variable that is gone after the return.
    for (const auto& [entryKey, value] : table) {
        if (entryKey == key) return &value;
    }
    return nullptr;
}

}  // namespace

// Returns a shared table that stays valid for the rest of the program, so label can keep pointers
// into it. The code must match exactly: "de" and "ru" have their own tables, and any other text,
// such as "fr" or "DE", gives English. The lists above must be initialised before the first call,
// so it does not belong in the static initialiser of another source file.
const SimulatedLightroomStrings::Table& SimulatedLightroomStrings::table(const std::string& language) {
    // Works on a copy, since the lists are constant. The base comes first, so where both lists
    // hold a key, find returns the value of the base.
    auto joined = [](const Table& base, const Table& more) {
        Table all = base;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    // Joined once, at the first call, and kept from then on; the language initialises such local
    // statics only once even when several threads arrive together. English and German are both
    // built at that call, whichever language was asked for.
    static const Table en = joined(english, developLabels("en"));
    static const Table de = joined(german, developLabels("de"));
    if (language == "de") return de;
    // Returned as it stands, without Develop labels joined to it. The list is partial, and a
    // caller that reads the table directly sees the gaps; only label fills them from English.
    if (language == "ru") return russian;
    return en;
}

// Gives the text as the interface shows it, trying the language, then English, then the key
// itself, so there is always something to show. For example "de" with "AgMenu/File" finds "&Datei"
// and returns "Datei"; "ru" with "AgCameraRawUI/Clarity" has no Russian entry and returns the
// English "Clarity".
std::string SimulatedLightroomStrings::label(const std::string& language, const std::string& key) {
    const std::string* value = find(table(language), key);
    // For English, or a language without a table, this searches the same table a second time and
    // again finds nothing, which leads to the key below.
    if (!value) value = find(table("en"), key);
    // A copy, because the characters are removed in place and the table must keep its '&' for
    // fileText.
    std::string text = value ? *value : key;
    // std::remove moves the kept characters forward and returns their new end; erase then cuts off
    // what is left behind. "Al&ways Show" shrinks from 12 characters to the 11 of "Always Show".
    // Going byte by byte does not harm umlauts or Cyrillic letters, as the bytes of such UTF-8
    // characters are never equal to '&'.
    text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
    return text;
}

// Writes the given table and nothing else: entries keep their order, a key that occurs twice is
// written twice, and English texts are not added for missing keys. A caller that wants the file
// for a language passes the result of table. An empty table gives just the heading and the blank
// line after it.
std::string SimulatedLightroomStrings::fileText(const Table& table) {
    std::string text = "-- Interface texts of the simulated Lightroom Classic\n\n";
    for (const auto& [key, value] : table) {
        std::string escaped;
        for (char c : value) {
            // A bare quotation mark would end the quoted entry early, so it gets a backslash in
            // front: a value of 3" is written as 3\". Other characters, '&' among them, are copied
            // unchanged.
            if (c == '"') escaped += '\\';
            escaped += c;
        }
        // Key and value share one pair of quotation marks, with the equals sign between them:
        // "AgMenu/File" and "&Datei" become "$$$/AgMenu/File=&Datei" on a line of its own. The key
        // is not escaped, so it must hold no quotation mark, and an equals sign in it would blur
        // where the value begins.
        text += "\"$$$/" + key + "=" + escaped + "\"\n";
    }
    return text;
}

}  // namespace kestrune
