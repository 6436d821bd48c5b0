// The simulated plug-in's side of a native sync: it writes the request, answers the validation,
// takes the final reply and goes idle; and it reads the input files the application writes for it.

#include "Simulator/SimulatedLightroomPlugin.hpp"

#include <system_error>

namespace kestrune {
namespace {

constexpr const char* kNativeFile = "Kestrune.tracked-native";
constexpr const char* kValidationFile = "Kestrune.tracked-validation";

}  // namespace

// Gives the exchange file name for each input; readInputFiles uses the same enum value as the
// index into inputs_.
const char* SimulatedLightroomPlugin::inputFileName(InputFile file) {
    switch (file) {
    case InputFile::history: return "Kestrune.tracked-history-input";
    case InputFile::coverage: return "Kestrune.tracked-history-coverage";
    case InputFile::userPress: return "Kestrune.tracked-user-native-sync-input";
    case InputFile::reset: return "Kestrune.tracked-photo-reset-input";
    }
    return "";
}

// Writes the request bytes unchanged and marks the plug-in busy. The mark stays until
// takeNativeMessage gets a final reply; an answer to a validation does not clear it.
void SimulatedLightroomPlugin::requestNativeSync(const std::string& bytes) {
    Files::createDirectory(home_.pluginExchange());
    Files::writeAtomically(exchangeFile(kNativeFile), bytes);
    trackedState_.busy = true;
    if (timer_) writeRecords();
}

// Returns false for text that is no native-sync message, so that takeRequest can go on to its own
// check for a reset.
bool SimulatedLightroomPlugin::takeNativeMessage(const std::string& text) {
    const bool validation = text.starts_with("validate:");
    const bool reply = text.starts_with("done:") || text.starts_with("cancelled:") || text.starts_with("failed:");
    if (!validation && !reply) return false;
    // A native-sync message is taken once and its file removed, so that the same reply to a later
    // run is taken again.
    std::error_code error;
    std::filesystem::remove(exchangeFile(kRequestFile), error);
    // takeRequest skips text equal to lastRequest_; without this an identical later reply would be
    // passed over.
    lastRequest_.clear();
    if (validation) {
        validations_.push_back(text);
        // The prefix "validate:" has 9 characters, so "validate:abc" leaves the token "abc", which
        // the answer repeats.
        const std::string token = text.substr(9);
        const auto file = exchangeFile(kValidationFile);
        std::weak_ptr<bool> alive = alive_;
        // The path and the answer are captured by value because the write happens after this
        // method has returned.
        auto writeLater = [this, alive, file](double delay, std::string answer) {
            loop_.asyncAfter(delay, [alive, file, answer] {
                if (alive.lock()) Files::writeAtomically(file, answer);
            });
        };
        switch (nativeSync_.validation) {
        case NativeSync::Validation::ok: writeLater(nativeSync_.validationDelay, "ok:" + token); break;
        case NativeSync::Validation::failed: writeLater(nativeSync_.validationDelay, "failed:" + token); break;
        case NativeSync::Validation::late: writeLater(nativeSync_.lateBy, "ok:" + token); break;
        case NativeSync::Validation::never: break;
        case NativeSync::Validation::trailingBreak: writeLater(nativeSync_.validationDelay, "ok:" + token + "\n"); break;
        // Two answers go to the same file: first ok, then failed, which replaces it revokeAfter
        // later.
        case NativeSync::Validation::revoked:
            writeLater(nativeSync_.validationDelay, "ok:" + token);
            writeLater(nativeSync_.validationDelay + nativeSync_.revokeAfter, "failed:" + token);
            break;
        }
        return true;
    }
    nativeReplies_.push_back(text);
    // Busy is cleared and the copy finished before the records are written, so one write shows
    // both.
    trackedState_.busy = false;
    finishNativeCopy(text.starts_with("failed:"));
    if (timer_) writeRecords();
    return true;
}

// Keeps a history for each input file and leaves the files in place. A text is added only if it
// differs from the last one seen: reading A, A, B, A gives A, B, A.
void SimulatedLightroomPlugin::readInputFiles() {
    for (auto file : {InputFile::history, InputFile::coverage, InputFile::userPress, InputFile::reset}) {
        auto text = Files::readRegularFile(exchangeFile(inputFileName(file)), kMaximumInput);
        auto& seen = inputs_[static_cast<std::size_t>(file)];
        if (text && (seen.empty() || seen.back() != *text)) seen.push_back(*text);
    }
}

}  // namespace kestrune
