#include "Kestrune/Corrections/CorrectionService.hpp"

#include "Kestrune/Corrections/BrushSizeScrubController.hpp"
#include "Kestrune/Corrections/CorrectionPreferencePolicy.hpp"
#include "Kestrune/Corrections/StoredHoldKey.hpp"
#include "Kestrune/Keyboard/KeyboardAssignments.hpp"
#include "Platform/UserDefaults.hpp"

namespace kestrune {
namespace {

const char* enabledKey(CorrectionService::Kind kind) {
    switch (kind) {
    case CorrectionService::Kind::exposure: return "correctionExposureEnabled";
    case CorrectionService::Kind::whiteBalance: return "correctionWBEnabled";
    case CorrectionService::Kind::crop: return "correctionCropEnabled";
    }
    return "correctionExposureEnabled";
}

bool brushHolds(const UserDefaults& defaults, bool feather, std::uint16_t keyCode) {
    return defaults.boolean(feather ? "brushFeatherScrubEnabled" : "brushSizeScrubEnabled") &&
           BrushSizeScrubController::binding(defaults, feather).keyCode == keyCode;
}

}  // namespace

CorrectionService::CorrectionService(Kind kind) : kind_(kind) {
    enabled.set(UserDefaults::standard().boolean(enabledKey(kind)));
}

std::string CorrectionService::holdID() const {
    switch (kind_) {
    case Kind::exposure: return "exposure";
    case Kind::whiteBalance: return "wb";
    case Kind::crop: return "cropHold";
    }
    return "exposure";
}

void CorrectionService::setEnabled(bool on) {
    if (on && switchOnRefusal) {
        message = *switchOnRefusal;
        return;
    }
    UserDefaults::standard().set(enabledKey(kind_), PlistValue(on));
    message = std::string();
    enabled = on;
}

void CorrectionService::setActivationKey(const ScrubActivationKey& key) {
    auto& defaults = UserDefaults::standard();
    const RecordedShortcut asShortcut{key.keyCode, 0, key.label()};
    if (auto taken = KeyboardAssignments::assignmentConflict(asShortcut, KeyRole::source, holdID(), std::nullopt,
                                                             std::nullopt, defaults, false)) {
        message = "Key already assigned: " + taken->title;
        return;
    }
    if (brushHolds(defaults, false, key.keyCode)) {
        message = std::string("This key already controls brush size.");
        return;
    }
    for (auto* other : {&shared(), &whiteBalance(), &crop()}) {
        if (other->kind_ != kind_ && other->activationKey().keyCode == key.keyCode) {
            message = std::string("This key is already assigned to another adjustment mode.");
            return;
        }
    }
    if (brushHolds(defaults, true, key.keyCode)) {
        message = std::string("This key already controls brush feather.");
        return;
    }
    objectWillChange().send();
    const auto code = static_cast<std::int64_t>(key.keyCode);
    switch (kind_) {
    case Kind::exposure:
        defaults.set("correctionActivationKeyCode", PlistValue(code));
        defaults.set("correctionActivationKeyCaption",
                     PlistValue(PlistValue::Dictionary{{"code", PlistValue(code)}, {"label", PlistValue(key.label())}}));
        break;
    case Kind::whiteBalance:
        defaults.set("correctionWBKey", PlistValue(code));
        defaults.set("correctionWBLabel", PlistValue(key.label()));
        break;
    case Kind::crop:
        defaults.set("correctionCropKey", PlistValue(code));
        defaults.set("correctionCropLabel", PlistValue(key.label()));
        break;
    }
    message = std::string();
}

ScrubActivationKey CorrectionService::wbKey(const UserDefaults& defaults) {
    return readStoredHoldKey(defaults, "correctionWBKey", "correctionWBLabel", 14);
}

ScrubActivationKey CorrectionService::cropKey(const UserDefaults& defaults) {
    return readStoredHoldKey(defaults, "correctionCropKey", "correctionCropLabel", 7);
}

ScrubActivationKey CorrectionService::activationKey() const {
    const auto& defaults = UserDefaults::standard();
    switch (kind_) {
    case Kind::exposure: return CorrectionPreferencePolicy::activationKey(defaults);
    case Kind::whiteBalance: return wbKey(defaults);
    case Kind::crop: return cropKey(defaults);
    }
    return ScrubActivationKey::standard();
}

}  // namespace kestrune
