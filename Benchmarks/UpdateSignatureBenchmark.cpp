// Budget: checking the Ed25519 signature of a 64 MiB update archive ≤ 1 s, reading the file as the
// check goes (mapped, never copied whole into the process's own memory): the heap taken during the
// check ("check heap KiB": OpenSSL's allocations, counted through its allocator hooks, and ours)
// stays below 1 MiB, far below the archive's size.
#include "Platform/Base64.hpp"
#include "Platform/Files.hpp"
#include "Platform/UpdateSignature.hpp"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <openssl/crypto.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace kestrune {
namespace {

// OpenSSL's heap, counted: every block carries its size in a header.
std::atomic<std::size_t> heapNow{0};
std::atomic<std::size_t> heapPeak{0};
// More than a size_t needs, so that the pointer handed out keeps the 16-byte alignment malloc
// gives on 64-bit platforms.
constexpr std::size_t kHeader = 16;

// Adds before it subtracts, so the unsigned total does not dip below zero on the way. The peak is
// taken from the net result: growing a block from 100 to 150 bytes at a total of 1000 offers 1050,
// not 1150. A failed exchange reloads peak, and the loop ends once another thread has stored a
// higher one.
void account(std::size_t added, std::size_t removed) {
    const auto now = heapNow.fetch_add(added) + added - removed;
    heapNow.fetch_sub(removed);
    auto peak = heapPeak.load();
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
    }
}
void* countingMalloc(std::size_t size, const char*, int) {
    auto* block = static_cast<std::size_t*>(std::malloc(size + kHeader));
    if (!block) return nullptr;
    *block = size;
    // The requested size is counted, without the header.
    account(size, 0);
    return reinterpret_cast<char*>(block) + kHeader;
}
void* countingRealloc(void* memory, std::size_t size, const char* file, int line) {
    if (!memory) return countingMalloc(size, file, line);
    auto* old = reinterpret_cast<std::size_t*>(static_cast<char*>(memory) - kHeader);
    // Read before realloc, which may release the old block.
    const std::size_t oldSize = *old;
    auto* block = static_cast<std::size_t*>(std::realloc(old, size + kHeader));
    // On failure the old block stays allocated and counted, so the totals are left alone.
    if (!block) return nullptr;
    *block = size;
    account(size, oldSize);
    return reinterpret_cast<char*>(block) + kHeader;
}
void countingFree(void* memory, const char*, int) {
    if (!memory) return;
    auto* block = reinterpret_cast<std::size_t*>(static_cast<char*>(memory) - kHeader);
    account(0, *block);
    std::free(block);
}

// The key is held as 32 raw bytes, the signature as Base64 text.
struct SignedArchive {
    std::filesystem::path file;
    std::string publicKey;
    std::string signature;
};

SignedArchive makeArchive(std::size_t size) {
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY* key = nullptr;
    EVP_PKEY_keygen_init(context);
    EVP_PKEY_keygen(context, &key);
    EVP_PKEY_CTX_free(context);
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
    std::string signature(64, '\0');
    std::size_t signatureSize = signature.size();
    EVP_MD_CTX* sign = EVP_MD_CTX_new();
    // Ed25519 takes no separate digest, so the type is null, and OpenSSL signs with it in one call
    // over the whole message. That is why the archive is built in memory first.
    EVP_DigestSignInit(sign, nullptr, nullptr, nullptr, key);
    EVP_DigestSign(sign, reinterpret_cast<unsigned char*>(signature.data()), &signatureSize,
                   reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    EVP_MD_CTX_free(sign);
    std::string publicKey(32, '\0');
    std::size_t keySize = publicKey.size();
    EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char*>(publicKey.data()), &keySize);
    EVP_PKEY_free(key);
    // The process id keeps benchmarks running at the same time from sharing a file.
    const auto file = std::filesystem::temp_directory_path() / ("kestrune-update-bench-" + std::to_string(::getpid()) + ".zip");
    Files::writeAtomically(file, bytes, 0600, Files::WriteDurability::unsynced);
    return {file, publicKey, Base64::encode(signature)};
}

void verifyArchiveFile(benchmark::State& state) {
    const auto archive = makeArchive(64u * 1024 * 1024);
    const std::size_t before = heapNow.load();
    // Drops the peak that key generation and signing left behind; the counter below then shows the
    // rise during the checks alone.
    heapPeak.store(before);
    for (auto _ : state) {
        const auto verdict = UpdateSignature::verifyFile(archive.publicKey, archive.signature, archive.file);
        if (verdict != UpdateSignature::Verdict::valid) {
            state.SkipWithError("the signature did not verify");
            break;
        }
    }
    // The highest rise over all iterations, not a sum: a peak 102400 bytes above the start reads
    // 100.
    state.counters["check heap KiB"] = static_cast<double>(heapPeak.load() - before) / 1024.0;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 64 * 1024 * 1024);
    // Also reached after a failed check, since the loop is left by break.
    std::filesystem::remove(archive.file);
}
BENCHMARK(verifyArchiveFile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrune

// Written out in place of BENCHMARK_MAIN because the hooks must go in first. OpenSSL refuses them
// once it has allocated, and countingFree would look for a header that earlier blocks lack.
int main(int argc, char** argv) {
    // Before OpenSSL allocates anything.
    if (!CRYPTO_set_mem_functions(kestrune::countingMalloc, kestrune::countingRealloc, kestrune::countingFree)) {
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
