#pragma once

#include <QString>

#include <string>

namespace kestrune {

// A title for a Qt menu or action (or a button or check box). Qt reads a single "&" there as
// the mark of a mnemonic and hides it; each "&" is doubled so that the title shows as written
// ("Black & White").
inline QString qtPlainTitle(const std::string& title) {
    return QString::fromStdString(title).replace(QLatin1Char('&'), QLatin1String("&&"));
}

}  // namespace kestrune
