#pragma once

#include "Platform/ApplicationHost.hpp"

#include <QString>

#include <string>

namespace kestrune {

// A menu item's key equivalent as a Mac menu shows it at the item's trailing edge: the modifier
// glyphs in the order ⌃ ⌥ ⇧ ⌘, then the key's character in upper case ("Space" for a space).
// Empty for an item without a key.
struct MenuKeyEquivalent {
    std::string character;
    bool control = false;
    bool option = false;
    bool shift = false;
    bool command = true;

    // The key of an application's menu item: Command and the character, Shift as well for an
    // upper-case letter.
    static MenuKeyEquivalent of(const MenuItem& item) {
        MenuKeyEquivalent key;
        key.character = item.keyEquivalent;
        key.shift = item.keyEquivalent.size() == 1 && item.keyEquivalent[0] >= 'A' && item.keyEquivalent[0] <= 'Z';
        return key;
    }

    QString text() const {
        if (character.empty()) return {};
        QString marks;
        if (control) marks += QString::fromUtf8("\u2303");
        if (option) marks += QString::fromUtf8("\u2325");
        if (shift) marks += QString::fromUtf8("\u21e7");
        if (command) marks += QString::fromUtf8("\u2318");
        // A space draws nothing: the menu names its key.
        if (character == " ") return marks + QStringLiteral("Space");
        return marks + QString::fromStdString(character).toUpper();
    }

    // A Qt menu's text for an item titled `title` with this key: the key after a tab, in the
    // column where the menu draws the keys of its items (in place of Qt's own "Ctrl+Q").
    QString qtMenuText(const QString& title) const {
        const QString key = text();
        return key.isEmpty() ? title : title + QLatin1Char('\t') + key;
    }
};

}  // namespace kestrune
