#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// The message language of the exposure and white-balance hold corrections: the texts of the
// status line and the banner's title, with the activation key's label put into the four texts
// that name the key ("exit", "instructions", "footer", "ready"), and the exposure value's text.
// Only English exists.
class QuorLanguage {
public:
    enum class Code { en };

    static const std::vector<QuorLanguage>& allCases();
    // `en` for "en"; none for any other code.
    static std::optional<QuorLanguage> fromRawValue(const std::string& code);
    static QuorLanguage english() { return QuorLanguage(Code::en); }

    std::string rawValue() const { return "en"; }
    std::string displayName() const { return "English"; }
    // The locale identifier of the texts.
    std::string locale() const { return "en"; }

    // The text of a message key; a key not in the table gives itself.
    std::string text(const std::string& key, const std::string& activationKeyLabel) const;
    // "%+.2f EV" in the "en" locale; "— EV" for no value or one that is not finite.
    std::string value(std::optional<double> exposure) const;

    bool operator==(const QuorLanguage&) const = default;

private:
    explicit QuorLanguage(Code code) : code_(code) {}
    Code code_;
};

}  // namespace kestrune
