/*
 * Puts the selection and the mask context into the plug-in's exchange folder, or takes them away.
 * In both methods absence is a state of its own: no text, or the form missing, removes the file,
 * and a file that is already gone raises no error. Otherwise the folder is created before the
 * write.
 */
#include "Simulator/SimulatedLightroomPlugin.hpp"

#include <cstdio>
#include <system_error>

namespace kestrune {

void SimulatedLightroomPlugin::writeSelection(const std::optional<std::string>& text) {
    const auto file = home_.pluginExchange() / "Kestrune.selection";
    if (!text) {
        std::error_code error;
        std::filesystem::remove(file, error);
        return;
    }
    Files::createDirectory(home_.pluginExchange());
    writeRecordFile(home_.pluginExchange(), file, *text);
}

void SimulatedLightroomPlugin::writeMaskContext(const std::string& contextNumber, const std::string& maskKey,
                                                const std::string& maskName, MaskContextForm form) {
    const auto file = home_.pluginExchange() / "Kestrune.tracked-mask-context";
    if (form == MaskContextForm::missing) {
        std::error_code error;
        std::filesystem::remove(file, error);
        return;
    }
    double stamp = clock_.now();
    // The forms shift only the time stamp: from 100.000, stale writes 98.000 and ahead writes
    // 101.100.
    if (form == MaskContextForm::stale) stamp -= 2.0;
    if (form == MaskContextForm::ahead) stamp += 1.1;
    char time[64];
    std::snprintf(time, sizeof time, "%.3f", stamp);
    std::string text = std::string(time) + "\n" + contextNumber + "\n" + maskKey + "\n" + maskName;
    if (form == MaskContextForm::trailingBreak) text += "\n";
    Files::createDirectory(home_.pluginExchange());
    Files::writeAtomically(file, text);
}

}  // namespace kestrune
