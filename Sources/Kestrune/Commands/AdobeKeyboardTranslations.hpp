#pragma once

#include <map>
#include <string>
#include <vector>

namespace kestrune {

// Stand-in for the translations of the documented command titles: an English catalog title to the
// same title in Lightroom's other interface languages. It holds no titles of its own until the
// translation table lands; `replaceEntries` lets its owner (and tests) fill it meanwhile.
struct AdobeKeyboardTranslations {
    using Entries = std::map<std::string, std::vector<std::string>>;
    static Entries entries();
    static void replaceEntries(Entries entries);
};

}  // namespace kestrune
