/*
 * Turns requests and results into byte strings and back. A message is a tag followed by its fields
 * in a fixed order: numbers as 8 raw bytes in the machine's own byte order, texts as a length and
 * their bytes. Fields carry no names, so an encoder and its decoder must list the same ones in the
 * same order. The decoders check lengths, counts and flags as they go, and give nothing for a
 * message that is cut short or has bytes left over.
 */
#include "Platform/HttpsExchangeCodec.hpp"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace kestrune::HttpsExchangeCodec {
namespace {

// Compared whole, so a request is never read as a result. A change of layout under an unchanged
// tag would not be noticed by this comparison.
constexpr std::string_view kRequestTag = "kestrune-https-request-1";
constexpr std::string_view kResultTag = "kestrune-https-result-1";

class Writer {
public:
    template <class T>
    void number(T value) {
        // Makes callers cast to an 8-byte type, so that the width of an int or a bool never shapes
        // the message.
        static_assert(std::is_trivially_copyable_v<T> && sizeof(T) == 8);
        char bytes[8];
        std::memcpy(bytes, &value, 8);
        out_.append(bytes, 8);
    }
    // "abc" takes 11 bytes: 8 for the length 3, then the 3 characters.
    void text(std::string_view value) {
        number(static_cast<std::uint64_t>(value.size()));
        out_.append(value);
    }
    std::string take() { return std::move(out_); }

private:
    std::string out_;
};

class Reader {
public:
    explicit Reader(std::string_view bytes) : rest_(bytes) {}

    template <class T>
    bool number(T& value) {
        static_assert(std::is_trivially_copyable_v<T> && sizeof(T) == 8);
        // On failure neither `value` nor the position changes.
        if (rest_.size() < 8) return false;
        std::memcpy(&value, rest_.data(), 8);
        rest_.remove_prefix(8);
        return true;
    }
    bool text(std::string& value) {
        std::uint64_t size = 0;
        // The length is held against what remains after it, before anything is copied, so a false
        // one can neither read past the end nor ask for a huge string.
        if (!number(size) || size > rest_.size()) return false;
        value.assign(rest_.data(), static_cast<std::size_t>(size));
        rest_.remove_prefix(static_cast<std::size_t>(size));
        return true;
    }
    bool flag(bool& value) {
        std::uint64_t raw = 0;
        if (!number(raw) || raw > 1) return false;
        value = raw == 1;
        return true;
    }
    bool tag(std::string_view expected) {
        std::string found;
        return text(found) && found == expected;
    }
    bool headers(std::vector<std::pair<std::string, std::string>>& into) {
        std::uint64_t count = 0;
        // Each header takes at least its two lengths.
        if (!number(count) || count > rest_.size() / 16) return false;
        // The check above also bounds this allocation: with 40 bytes left at most 2 headers fit,
        // so a count of 3 is refused before the resize.
        into.resize(static_cast<std::size_t>(count));
        for (auto& [name, value] : into) {
            if (!text(name) || !text(value)) return false;
        }
        return true;
    }
    bool finished() const { return rest_.empty(); }

private:
    std::string_view rest_;
};

void headers(Writer& writer, const std::vector<std::pair<std::string, std::string>>& headers) {
    writer.number(static_cast<std::uint64_t>(headers.size()));
    for (const auto& [name, value] : headers) {
        writer.text(name);
        writer.text(value);
    }
}

}  // namespace

std::string encode(const HttpsRequest& request) {
    Writer writer;
    writer.text(kRequestTag);
    writer.text(request.method);
    writer.text(request.url);
    headers(writer, request.headers);
    writer.text(request.body);
    // The time-outs travel as the raw bits of a double, so they arrive exactly as they were.
    writer.number(request.idleTimeout);
    writer.number(request.totalTimeout);
    writer.number(static_cast<std::uint64_t>(request.maximumBodySize));
    // The flag tells a missing file from an empty path. The text is written in both cases, which
    // lets the decoder read the same fields every time.
    writer.number(static_cast<std::uint64_t>(request.bodyFile ? 1 : 0));
    writer.text(request.bodyFile ? request.bodyFile->string() : std::string());
    return writer.take();
}

std::optional<HttpsRequest> decodeRequest(std::string_view bytes) {
    Reader reader(bytes);
    HttpsRequest request;
    std::uint64_t maximumBodySize = 0;
    bool hasBodyFile = false;
    std::string bodyFile;
    // The calls run from left to right and stop at the first failure, so their order here is the
    // order of the fields in the message.
    if (!reader.tag(kRequestTag) || !reader.text(request.method) || !reader.text(request.url) ||
        !reader.headers(request.headers) || !reader.text(request.body) || !reader.number(request.idleTimeout) ||
        !reader.number(request.totalTimeout) || !reader.number(maximumBodySize) || !reader.flag(hasBodyFile) ||
        !reader.text(bodyFile) || !reader.finished()) {
        return std::nullopt;
    }
    request.maximumBodySize = static_cast<std::size_t>(maximumBodySize);
    if (hasBodyFile) request.bodyFile = std::filesystem::path(bodyFile);
    return request;
}

std::string encode(const HttpsResult& result) {
    Writer writer;
    writer.text(kResultTag);
    writer.number(static_cast<std::uint64_t>(result.response ? 1 : 0));
    if (result.response) {
        writer.number(static_cast<std::int64_t>(result.response->status));
        writer.text(result.response->url);
        headers(writer, result.response->headers);
        writer.text(result.response->body);
        writer.number(static_cast<std::uint64_t>(result.response->bodyExceeded ? 1 : 0));
    } else {
        // A result with neither response nor failure goes out as `connectionLost`, so the reader
        // always gets a reason.
        writer.number(static_cast<std::uint64_t>(result.failure.value_or(HttpsFailure::connectionLost)));
    }
    writer.text(result.detail);
    return writer.take();
}

std::optional<HttpsResult> decodeResult(std::string_view bytes) {
    Reader reader(bytes);
    HttpsResult result;
    bool answered = false;
    if (!reader.tag(kResultTag) || !reader.flag(answered)) return std::nullopt;
    if (answered) {
        HttpsResponse response;
        std::int64_t status = 0;
        // The range is checked on the 64-bit value, before the cast to int could change it.
        if (!reader.number(status) || status < 0 || status > 999 || !reader.text(response.url) ||
            !reader.headers(response.headers) || !reader.text(response.body) || !reader.flag(response.bodyExceeded)) {
            return std::nullopt;
        }
        response.status = static_cast<int>(status);
        result.response = std::move(response);
    } else {
        std::uint64_t failure = 0;
        // Relies on `badRequest` being the last enumerator: 4 is accepted and 5 refused. An
        // enumerator added after it would be refused here until this bound moves.
        if (!reader.number(failure) || failure > static_cast<std::uint64_t>(HttpsFailure::badRequest)) return std::nullopt;
        result.failure = static_cast<HttpsFailure>(failure);
    }
    if (!reader.text(result.detail) || !reader.finished()) return std::nullopt;
    return result;
}

}  // namespace kestrune::HttpsExchangeCodec
