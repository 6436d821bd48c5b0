#pragma once

#include "Platform/TextServices.hpp"

#include <memory>
#include <mutex>
#include <string>

namespace kestrune {

class SystemSettings;

// The text services over ICU. The order follows the locale of the given session settings; every
// other service is the same for every user.
class IcuTextServices final : public TextServices {
public:
    explicit IcuTextServices(const SystemSettings& settings);

    std::string searchFold(std::string_view text) const override;
    std::vector<std::string> words(std::string_view text) const override;
    std::string lowercased(std::string_view text) const override;
    std::string uppercased(std::string_view text) const override;
    std::size_t characterCount(std::string_view text) const override;
    std::vector<std::size_t> characterBoundaries(std::string_view text) const override;
    std::string prefix(std::string_view text, std::size_t count) const override;
    std::string canonical(std::string_view text) const override;
    bool canonicallyEquivalent(std::string_view a, std::string_view b) const override;
    bool equalIgnoringCase(std::string_view a, std::string_view b) const override;
    // Reads the session's locale: call it on the main thread; the order it gives serves any thread.
    std::shared_ptr<const TextOrder> localizedStandardOrder() const override;
    // Reads the session's locale: call it on the main thread.
    std::string localizedDecimal(double value, int minimumFractionDigits, int maximumFractionDigits) const override;
    std::unique_ptr<RegularExpression> regularExpression(std::string_view pattern,
                                                         bool caseInsensitive) const override;

    // The order of any locale identifier ("sv_SE"); an unknown one orders as the root locale does.
    static std::shared_ptr<const TextOrder> orderFor(const std::string& localeIdentifier);

private:
    const SystemSettings& settings_;
    mutable std::mutex orderMutex_;
    mutable std::string orderLocale_;
    mutable std::shared_ptr<const TextOrder> order_;
};

}  // namespace kestrune
