/*
 * Loads a shared module on the first exchange and passes that exchange and later ones to the
 * client it makes. `client()` makes a single attempt and remembers its outcome, so `send` either
 * forwards to the client or answers with the saved problem text. A refused exchange still gets a
 * task and completes through the run loop. `lock_` guards the attempt, the client and the problem
 * text.
 */
#include "Platform/HttpsClientModule.hpp"

#include <atomic>
#include <dlfcn.h>

namespace kestrune {
namespace {

// An exchange that never started: its completion runs on the next turn unless cancelled first.
class RefusedTask final : public HttpsTask {
public:
    void cancel() override { cancelled->store(true); }
    // Shared with the queued block, which may outlive the task: a caller that drops its task
    // without cancelling still gets the completion.
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace

HttpsClientModule::HttpsClientModule(RunLoop& mainLoop, std::filesystem::path module,
                                     std::optional<std::filesystem::path> trustedCertificates,
                                     std::optional<std::string> trustedOrigin)
    : loop_(mainLoop),
      module_(std::move(module)),
      trustedCertificates_(std::move(trustedCertificates)),
      trustedOrigin_(std::move(trustedOrigin)) {}

// The module is never unmapped: the client's threads are gone once it is destroyed, but code of the
// module may still be on the way out of them.
HttpsClientModule::~HttpsClientModule() = default;

// An executable at K.app/Contents/MacOS/k gives K.app/Contents/PlugIns/KestruneHttps.so.
std::filesystem::path HttpsClientModule::modulePath(const std::filesystem::path& executable) {
    return executable.parent_path().parent_path() / "PlugIns" / "KestruneHttps.so";
}

HttpsClient* HttpsClientModule::client() {
    std::lock_guard guard(lock_);
    if (tried_) return client_.get();
    // Set before the attempt, so a failure is final: later calls get the null client without
    // loading again.
    tried_ = true;
    void* handle = ::dlopen(module_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* error = ::dlerror();
        problem_ = "the HTTPS module could not be loaded: " + std::string(error ? error : module_.string());
        return nullptr;
    }
    auto entry = reinterpret_cast<Entry>(::dlsym(handle, kEntryPoint));
    if (!entry) {
        problem_ = "the HTTPS module " + module_.string() + " has no entry point";
        return nullptr;
    }
    client_.reset(entry(loop_, trustedCertificates_ ? trustedCertificates_->c_str() : nullptr,
                        trustedOrigin_ ? trustedOrigin_->c_str() : nullptr));
    if (!client_) problem_ = "the HTTPS module " + module_.string() + " made no client";
    return client_.get();
}

bool HttpsClientModule::loaded() const {
    std::lock_guard guard(lock_);
    return client_ != nullptr;
}

std::shared_ptr<HttpsTask> HttpsClientModule::send(HttpsRequest request, Completion completion) {
    if (HttpsClient* loaded = client()) return loaded->send(std::move(request), std::move(completion));
    auto task = std::make_shared<RefusedTask>();
    std::string detail;
    {
        // `client()` has let go of the lock by now; the mutex is not recursive, so it could not be
        // taken twice.
        std::lock_guard guard(lock_);
        detail = problem_;
    }
    loop_.async([cancelled = task->cancelled, completion = std::move(completion), detail = std::move(detail)] {
        if (!cancelled->load() && completion) completion(HttpsResult::failed(HttpsFailure::cannotConnect, detail));
    });
    return task;
}

}  // namespace kestrune
