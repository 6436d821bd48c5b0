#pragma once

#include "KeyboardTestSupport.hpp"
#include "Platform/Uuid.hpp"

#include <string>

namespace kestrune::testing {

// Catalog rows with the scopes the conflict and relocation cases need.
inline const std::string kLibraryOnly = "adobe.4a612b11890e85bf735c";  // "Switch to Loupe view", Library
inline const std::string kDevelopOnly = "adobe.465e12c8f989ca7930d1";  // "Auto tone", Develop
inline const std::string kEveryModule = "adobe.b6ffbae30943987afcd3";  // "Go to Library module", every module
inline const std::string kMaskingTool = "adobe.166b3f1a6a053f2274b2";  // "Copy a Mask", Develop with Masking
inline const std::string kSpotTool = "adobe.9973f6e6c998cd9f4542";     // Clone/Heal toggle, Develop with Spot Removal

// The key the cases fight over, and a remap's id.
inline const RecordedShortcut kK = key(40, kCommand, "K");
inline const Uuid kRemapID = *Uuid::parse("11111111-2222-4333-8444-555555555555");

}  // namespace kestrune::testing
