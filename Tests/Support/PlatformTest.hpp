#pragma once

#include "Simulator/SimulatedPlatform.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace kestrune::testing {

// Installs a fresh simulated platform with its own temporary home for each test.
// Installing it, and uninstalling it at the end, destroys every shared instance
// (`X::shared()`, see Platform/SharedInstances.hpp): each test starts without any, and
// none survives into the next. Objects the test let go of with deleteLater() are deleted at its
// end, while the platform they may still reach is there; left to the next test's event processing,
// they would reach a freed one.
class PlatformTest : public ::testing::Test {
protected:
    PlatformTest() : sim_(std::make_unique<SimulatedPlatform>()) {}
    explicit PlatformTest(SimulatedPlatform::Options options)
        : sim_(std::make_unique<SimulatedPlatform>(std::move(options))) {}
    ~PlatformTest() override;

    SimulatedPlatform& sim() { return *sim_; }
    UserDefaults& defaults() { return sim_->defaults(); }
    Platform& platform() { return sim_->platform(); }

private:
    std::unique_ptr<SimulatedPlatform> sim_;
};

}  // namespace kestrune::testing
