#pragma once

#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace kestrune {

// The threads of an HTTPS client's exchanges, one per exchange: a finished one is joined when the
// next exchange starts, and those still at work are ended (`Exchange::end()`) and joined when the
// threads go. `Exchange` has an atomic Boolean `finished`, which its thread sets last.
template <class Exchange>
class HttpsExchangeThreads {
public:
    HttpsExchangeThreads() = default;
    ~HttpsExchangeThreads() {
        std::list<Worker> workers;
        {
            std::lock_guard guard(mutex_);
            workers.swap(workers_);
        }
        for (auto& worker : workers) worker.exchange->end();
        for (auto& worker : workers) {
            if (worker.thread.joinable()) worker.thread.join();
        }
    }
    HttpsExchangeThreads(const HttpsExchangeThreads&) = delete;
    HttpsExchangeThreads& operator=(const HttpsExchangeThreads&) = delete;

    // Runs `work` on a thread of its own for `exchange`.
    void start(std::shared_ptr<Exchange> exchange, std::function<void()> work) {
        reapFinished();
        std::lock_guard guard(mutex_);
        Worker& worker = workers_.emplace_back();
        worker.exchange = std::move(exchange);
        worker.thread = std::thread(std::move(work));
    }

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<Exchange> exchange;
    };

    void reapFinished() {
        std::list<Worker> finished;
        {
            std::lock_guard guard(mutex_);
            for (auto it = workers_.begin(); it != workers_.end();) {
                auto next = std::next(it);
                if (it->exchange->finished.load()) finished.splice(finished.end(), workers_, it);
                it = next;
            }
        }
        for (auto& worker : finished) {
            if (worker.thread.joinable()) worker.thread.join();
        }
    }

    std::mutex mutex_;
    std::list<Worker> workers_;
};

}  // namespace kestrune
