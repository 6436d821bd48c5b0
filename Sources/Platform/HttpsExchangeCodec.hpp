#pragma once

#include "Platform/HttpsClient.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// How an HTTPS exchange crosses to the helper process that makes it (HttpsClientProcess) and its
// result comes back: each field in order, a text as its length (eight bytes) and its bytes, a
// number as its eight bytes. Both ends are the same build on the same machine. A decoder answers
// nothing for anything but one whole, well-formed message.
namespace HttpsExchangeCodec {

std::string encode(const HttpsRequest& request);
std::optional<HttpsRequest> decodeRequest(std::string_view bytes);

std::string encode(const HttpsResult& result);
std::optional<HttpsResult> decodeResult(std::string_view bytes);

}  // namespace HttpsExchangeCodec

}  // namespace kestrune
