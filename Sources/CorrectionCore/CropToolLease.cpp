/*
 * Builds the newline-terminated crop exchange texts. A lease is taken from a status record that
 * names both a photo and a catalog, then follows the photo through observe and writes itself out
 * on demand; a request formats its own fields. The order of the items is the format, so moving one
 * changes what a reader finds on that line.
 */
#include "CorrectionCore/CropToolLease.hpp"

#include "CorrectionCore/ExchangeText.hpp"

namespace kestrune {

std::optional<CropToolLease> CropToolLease::make(const ScrubStatus& status, const Uuid& activation) {
    if (status.catalogScope == "-" || status.owner == "-") return std::nullopt;
    CropToolLease lease;
    lease.generation_ = status.generation;
    lease.activation_ = activation;
    lease.owner_ = status.owner;
    lease.catalog_ = status.catalogScope;
    return lease;
}

void CropToolLease::observe(const ScrubStatus& status) {
    // A record of another generation or catalog leaves the lease untouched, and "-" keeps the last
    // known owner, so observe never puts "-" in the place of a real photo.
    if (status.generation == generation_ && status.catalogScope == catalog_ && status.owner != "-") {
        owner_ = status.owner;
    }
}

std::string CropToolLease::intent(const std::string& mode, double now) const {
    return ExchangeText::lines({"crop2", generation_, activation_.string(), ExchangeText::shortest(now), owner_, mode});
}

std::string CropToolLease::close(double now) const {
    return ExchangeText::lines(
        {"crop-close1", generation_, activation_.string(), ExchangeText::shortest(now), catalog_, owner_});
}

std::string CropRequest::text(double now) const {
    return ExchangeText::lines({"crop1", generation, session, ExchangeText::shortest(now), phase, std::to_string(sequence),
                                ExchangeText::fixed(totals[0], 6), ExchangeText::fixed(totals[1], 6),
                                ExchangeText::fixed(totals[2], 6), ExchangeText::fixed(totals[3], 6), owner});
}

}  // namespace kestrune
