#pragma once

#include "Platform/SharedInstances.hpp"

#include <memory>

namespace kestrune {

// The exposure, white-balance and crop hold corrections, as the shell starts them.
// Stand-in until they are built: each records its start.
class CorrectionService {
public:
    enum class Kind { exposure, whiteBalance, crop };
    explicit CorrectionService(Kind kind) : kind_(kind) {}

    static CorrectionService& shared() { return instance<Kind::exposure>(); }
    static CorrectionService& whiteBalance() { return instance<Kind::whiteBalance>(); }
    static CorrectionService& crop() { return instance<Kind::crop>(); }

    Kind kind() const { return kind_; }
    void start() { started_ = true; }
    bool isStarted() const { return started_; }

private:
    template <Kind K>
    static CorrectionService& instance() {
        static SharedInstance<CorrectionService> slot;
        return slot.get([] { return std::make_shared<CorrectionService>(K); });
    }
    Kind kind_;
    bool started_ = false;
};

}  // namespace kestrune
