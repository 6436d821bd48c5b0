/*
 * Forwards switches and settings to a single companion, which setEnabled makes when first asked to
 * switch on. crop_ is fixed at construction and decides which of the two models that is, so the
 * other pointer stays null for good. Before there is a companion, the activation key, cross mode
 * and crop toggle key are remembered here for it, while language and sensitivity arrive with
 * setEnabled itself. Afterwards the setters reach the companion directly, and its change signals
 * are sent on as this object's own.
 */
#include "CorrectionFeature/EmbeddedCorrectionControl.hpp"

#include "Platform/Platform.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kestrune {

EmbeddedCorrectionControl::EmbeddedCorrectionControl(bool whiteBalance, bool crop) : crop_(crop), whiteBalance_(whiteBalance) {}

EmbeddedCorrectionControl::~EmbeddedCorrectionControl() = default;

// Ends the process when called off the main thread, after naming the operation on stderr.
void EmbeddedCorrectionControl::requireMainThread(const char* operation) const {
    if (Platform::current().mainLoop.isMainThread()) return;
    std::fprintf(stderr, "kestrune: EmbeddedCorrectionControl::%s called off the main thread\n", operation);
    std::abort();
}

bool EmbeddedCorrectionControl::enabled() const {
    if (crop_) return cropModel_ && cropModel_->enabled.get();
    return model_ && model_->enabled.get();
}

bool EmbeddedCorrectionControl::locked() const {
    if (crop_) return cropModel_ && cropModel_->lockedMode.get();
    return model_ && model_->lockedMode.get();
}

std::string EmbeddedCorrectionControl::message() const {
    std::string text;
    if (crop_ && cropModel_) text = cropModel_->message.get();
    if (!crop_ && model_) text = model_->message.get();
    const std::string from = "Quorvale";
    // Both words have eight letters, so at + 8 resumes the search right behind the replacement.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + 8)) text.replace(at, from.size(), "Kestrune");
    return text;
}

std::string EmbeddedCorrectionControl::formattedValue() const {
    if (!model_) return QuorLanguage::english().value(std::nullopt);
    return QuorLanguage::english().value(model_->exposure.get());
}

void EmbeddedCorrectionControl::setEnabled(bool on, const std::string& language, double unitsPerEV) {
    requireMainThread("setEnabled");
    // Captures this without owning it, so the subscription must not outlive this object; its
    // handle is kept in observation_.
    auto forward = [this] { objectWillChange().send(); };
    if (crop_) {
        // Switching off what was never on makes no companion and sends no change.
        if (!on && !cropModel_) return;
        if (!cropModel_) {
            cropModel_ = CropCompanionModel::make();
            cropModel_->setToggleKey(cropToggleKey_);
            observation_ = cropModel_->objectWillChange().subscribe(forward);
        }
        // The settings go in before setEnabled, so the companion starts with the current ones.
        cropModel_->setActivationKey(activationKey_);
        cropModel_->language = language;
        cropModel_->unitsPerDegree = unitsPerEV * 0.0625;
        cropModel_->setEnabled(on);
    } else {
        if (!on && !model_) return;
        if (!model_) {
            model_ = CompanionModel::make(whiteBalance_);
            model_->setCrossMode(crossMode_);
            observation_ = model_->objectWillChange().subscribe(forward);
        }
        model_->setActivationKey(activationKey_);
        model_->setLanguageCode(language);
        model_->setUnitsPerEV(unitsPerEV);
        model_->setEnabled(on);
    }
    objectWillChange().send();
}

void EmbeddedCorrectionControl::setActivationKey(const ScrubActivationKey& key) {
    requireMainThread("setActivationKey");
    activationKey_ = key;
    if (model_) model_->setActivationKey(key);
    if (cropModel_) cropModel_->setActivationKey(key);
}

void EmbeddedCorrectionControl::setSensitivity(double value) {
    requireMainThread("setSensitivity");
    if (!std::isfinite(value) || value < 80 || value > 500) return;
    if (model_) model_->setUnitsPerEV(value);
    // A degree takes a sixteenth of the units of one EV: 160 gives 10, and the accepted range of
    // 80 to 500 gives 5 to 31.25.
    if (cropModel_) cropModel_->unitsPerDegree = value * 0.0625;
}

void EmbeddedCorrectionControl::setLanguage(const std::string& language) {
    requireMainThread("setLanguage");
    if (cropModel_) cropModel_->language = language;
    if (model_ && model_->languageCode() != language) model_->setLanguageCode(language);
}

// Also remembered without a companion; setEnabled hands the value over when it makes one.
void EmbeddedCorrectionControl::setCrossMode(bool on) {
    if (model_) model_->setCrossMode(on);
    crossMode_ = on;
}

void EmbeddedCorrectionControl::setCropToggleKey(bool toggle) {
    cropToggleKey_ = toggle;
    if (cropModel_) cropModel_->setToggleKey(toggle);
}

void EmbeddedCorrectionControl::toggleLockedMode() {
    requireMainThread("toggleLockedMode");
    if (model_) model_->toggleLockedMode();
    if (cropModel_) cropModel_->toggleLockedMode();
}

// The companion is shut down but not released, so model and cropModel still return it.
void EmbeddedCorrectionControl::shutdown() {
    requireMainThread("shutdown");
    if (model_) model_->shutdown();
    if (cropModel_) cropModel_->shutdown();
}

}  // namespace kestrune
