#include "Kestrune/Updates/UpdateSettingsSection.hpp"

#include "Kestrune/Settings/SettingsCards.hpp"

#include <QBoxLayout>

namespace kestrune {

UpdateSettingsSection::UpdateSettingsSection(KestruneUpdater&, PluginUpdateCoordinator&, QWidget* parent)
    : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new SettingsCard("arrow.up.forward.app", QColor(0, 122, 255), kTitle, std::nullopt, this));
}

}  // namespace kestrune
