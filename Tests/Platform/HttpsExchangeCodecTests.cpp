/*
 * Checks that an HTTPS request or result survives being encoded to a string and decoded again, and
 * that the decoder gives nothing for any other input. Two helpers build one request and one result
 * filled with awkward values, and both tests use them. The first test compares the decoded fields
 * with the originals; the second cuts, extends, swaps or alters the encoded bytes and expects an
 * empty return.
 */
#include "Platform/HttpsExchangeCodec.hpp"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

// Each value is one a careless encoding would lose: a zero byte and 0xff in the body, an empty
// header value, a repeated header name that must keep its place, and a path with a space.
HttpsRequest fullRequest() {
    HttpsRequest request;
    request.method = "POST";
    request.url = "https://errors.test/v1/report?a=1";
    request.headers = {{"Content-Type", "application/json"}, {"X-Empty", ""}, {"Content-Type", "again"}};
    // The explicit length is needed, since a string built from the literal alone would end at the
    // zero byte.
    request.body = std::string("a\0b\xff", 4);
    request.idleTimeout = 2.5;
    // 0.1 has no exact binary form, so the exact comparison below fails if the time is rounded on
    // its way through text.
    request.totalTimeout = 0.1;
    request.maximumBodySize = 123456789;
    request.bodyFile = std::filesystem::path("/tmp/a folder/download");
    return request;
}

HttpsResult fullAnswer() {
    HttpsResponse response;
    response.status = 404;
    response.url = "https://errors.test/v1/report";
    response.headers = {{"Set-Cookie", "x"}, {"content-length", "3"}};
    response.body = std::string("\0\n\r", 3);
    response.bodyExceeded = true;
    HttpsResult result = HttpsResult::answered(response);
    result.detail = "said";
    return result;
}

TEST(HttpsExchangeCodec, RequestsAndResultsComeBackAsTheyWere) {
    const HttpsRequest request = fullRequest();
    auto decoded = HttpsExchangeCodec::decodeRequest(HttpsExchangeCodec::encode(request));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->method, request.method);
    EXPECT_EQ(decoded->url, request.url);
    EXPECT_EQ(decoded->headers, request.headers);
    EXPECT_EQ(decoded->body, request.body);
    EXPECT_EQ(decoded->idleTimeout, request.idleTimeout);
    EXPECT_EQ(decoded->totalTimeout, request.totalTimeout);
    EXPECT_EQ(decoded->maximumBodySize, request.maximumBodySize);
    EXPECT_EQ(decoded->bodyFile, request.bodyFile);
    // No body file stays none; an empty body stays empty.
    auto plain = HttpsExchangeCodec::decodeRequest(HttpsExchangeCodec::encode(HttpsRequest{}));
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->bodyFile);
    EXPECT_EQ(plain->method, "GET");

    auto answer = HttpsExchangeCodec::decodeResult(HttpsExchangeCodec::encode(fullAnswer()));
    // Stops the test here, because the lines below dereference both the answer and its response.
    ASSERT_TRUE(answer && answer->response);
    EXPECT_FALSE(answer->failure);
    EXPECT_EQ(answer->response->status, 404);
    EXPECT_EQ(answer->response->url, fullAnswer().response->url);
    EXPECT_EQ(answer->response->headers, fullAnswer().response->headers);
    EXPECT_EQ(answer->response->body, fullAnswer().response->body);
    EXPECT_TRUE(answer->response->bodyExceeded);
    EXPECT_EQ(answer->detail, "said");

    for (HttpsFailure failure : {HttpsFailure::cannotConnect, HttpsFailure::timedOut, HttpsFailure::secureConnection,
                                 HttpsFailure::connectionLost, HttpsFailure::badRequest}) {
        auto failed = HttpsExchangeCodec::decodeResult(HttpsExchangeCodec::encode(HttpsResult::failed(failure, "why")));
        ASSERT_TRUE(failed) << toString(failure);
        EXPECT_FALSE(failed->response);
        EXPECT_EQ(failed->failure, failure);
        EXPECT_EQ(failed->detail, "why");
    }
}

// Only one whole message is read: every shorter piece of one, one with a byte more, a request
// read as a result (and the other way round) and a length past the end are refused.
TEST(HttpsExchangeCodec, AnythingButOneWholeMessageIsRefused) {
    const std::string request = HttpsExchangeCodec::encode(fullRequest());
    const std::string result = HttpsExchangeCodec::encode(fullAnswer());
    // Size 0 covers the empty string, and the loop stops one byte short of the whole message.
    for (std::size_t size = 0; size < request.size(); ++size) {
        EXPECT_FALSE(HttpsExchangeCodec::decodeRequest(request.substr(0, size))) << size;
    }
    for (std::size_t size = 0; size < result.size(); ++size) {
        EXPECT_FALSE(HttpsExchangeCodec::decodeResult(result.substr(0, size))) << size;
    }
    EXPECT_FALSE(HttpsExchangeCodec::decodeRequest(request + "x"));
    EXPECT_FALSE(HttpsExchangeCodec::decodeResult(result + "x"));
    EXPECT_FALSE(HttpsExchangeCodec::decodeResult(request));
    EXPECT_FALSE(HttpsExchangeCodec::decodeRequest(result));

    // The first length (of the leading tag) made enormous.
    std::string huge = request;
    // Offset 7 is the last of the eight length bytes and the most significant one, so the length
    // goes far past the end of the string.
    huge[7] = '\x7f';
    EXPECT_FALSE(HttpsExchangeCodec::decodeRequest(huge));
    // A failure past the last kind, and a status past three digits.
    std::string failed = HttpsExchangeCodec::encode(HttpsResult::failed(HttpsFailure::badRequest));
    // The offset of the failure kind: 8 length bytes, the 23 characters of the tag and 8 more
    // bytes put it at 39.
    const std::size_t kind = 8 + std::string("kestrune-https-result-1").size() + 8;
    ++failed[kind];
    EXPECT_FALSE(HttpsExchangeCodec::decodeResult(failed));
    HttpsResult loud = fullAnswer();
    // The encoder still writes this status; it is the decoder that has to turn it down.
    loud.response->status = 1000;
    EXPECT_FALSE(HttpsExchangeCodec::decodeResult(HttpsExchangeCodec::encode(loud)));
}

}  // namespace
}  // namespace kestrune
