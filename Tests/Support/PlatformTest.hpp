#pragma once

#include "Simulator/SimulatedPlatform.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace kestrune::testing {

// Installs a fresh simulated platform with its own temporary home for each test.
class PlatformTest : public ::testing::Test {
protected:
    PlatformTest() : sim_(std::make_unique<SimulatedPlatform>()) {}
    explicit PlatformTest(SimulatedPlatform::Options options)
        : sim_(std::make_unique<SimulatedPlatform>(std::move(options))) {}

    SimulatedPlatform& sim() { return *sim_; }
    UserDefaults& defaults() { return sim_->defaults(); }
    Platform& platform() { return sim_->platform(); }

private:
    std::unique_ptr<SimulatedPlatform> sim_;
};

}  // namespace kestrune::testing
