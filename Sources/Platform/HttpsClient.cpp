/*
 * Holds the transport-independent parts of an exchange: failure names, header lookup and the size
 * limit on a body read in pieces.
 */
#include "Platform/HttpsClient.hpp"

#include "Platform/Unicode.hpp"

namespace kestrune {

const char* toString(HttpsFailure failure) {
    switch (failure) {
    case HttpsFailure::cannotConnect: return "cannotConnect";
    case HttpsFailure::timedOut: return "timedOut";
    case HttpsFailure::secureConnection: return "secureConnection";
    case HttpsFailure::connectionLost: return "connectionLost";
    case HttpsFailure::badRequest: return "badRequest";
    }
    return "connectionLost";
}

std::optional<std::string> HttpsResponse::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (Unicode::equalIgnoringAsciiCase(key, name)) return value;
    }
    return std::nullopt;
}

bool appendCappedBody(HttpsResponse& response, std::string_view piece, std::size_t maximumBodySize) {
    if (response.bodyExceeded) return false;
    // One byte past the limit is kept as the sign that more came. With a limit of 10 and 8 bytes
    // held, `keep` is 3: a piece of 2 is appended whole and reading goes on, while a piece of 5
    // leaves 11 bytes and sets `bodyExceeded`.
    const std::size_t keep = maximumBodySize + 1 - response.body.size();
    if (piece.size() < keep) {
        response.body.append(piece);
        return true;
    }
    response.body.append(piece.substr(0, keep));
    response.bodyExceeded = response.body.size() > maximumBodySize;
    return !response.bodyExceeded;
}

}  // namespace kestrune
