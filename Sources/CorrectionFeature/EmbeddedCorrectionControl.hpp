#pragma once

#include "CorrectionCore/ObservableObject.hpp"
#include "CorrectionCore/ScrubActivationKey.hpp"
#include "CorrectionFeature/CompanionModel.hpp"
#include "CorrectionFeature/CropCompanionModel.hpp"

#include <memory>
#include <string>

namespace kestrune {

// The application's handle on one hold correction (exposure, white balance or crop). It creates
// its companion at the first switch-on (a correction never enabled costs nothing: no tap, no
// timer, no folder, no files) and keeps it; it passes every setting on and re-publishes the
// companion's changes as its own. Main thread only (checked).
class EmbeddedCorrectionControl : public ObservableObject {
public:
    EmbeddedCorrectionControl(bool whiteBalance, bool crop);
    ~EmbeddedCorrectionControl() override;

    bool enabled() const;
    bool locked() const;
    // The companion's message with every "Quorvale" replaced by "Kestrune".
    std::string message() const;
    // The exposure value ("%+.2f EV"), "— EV" without one (always for crop).
    std::string formattedValue() const;

    void setEnabled(bool on, const std::string& language, double unitsPerEV);
    void setActivationKey(const ScrubActivationKey& key);
    // Ignored unless finite and within 80…500.
    void setSensitivity(double value);
    void setLanguage(const std::string& language);
    void setCrossMode(bool on);
    void setCropToggleKey(bool toggle);
    void toggleLockedMode();
    void shutdown();

    // The settings the companion is given when it is made (and has been given since).
    const ScrubActivationKey& activationKey() const { return activationKey_; }
    bool crossMode() const { return crossMode_; }
    bool cropToggleKey() const { return cropToggleKey_; }

    const std::shared_ptr<CompanionModel>& model() const { return model_; }
    const std::shared_ptr<CropCompanionModel>& cropModel() const { return cropModel_; }

private:
    void requireMainThread(const char* operation) const;

    std::shared_ptr<CompanionModel> model_;
    std::shared_ptr<CropCompanionModel> cropModel_;
    const bool crop_;
    ObserverHandle observation_;
    const bool whiteBalance_;
    bool cropToggleKey_ = false;
    bool crossMode_ = false;
    ScrubActivationKey activationKey_ = ScrubActivationKey::standard();
};

}  // namespace kestrune
