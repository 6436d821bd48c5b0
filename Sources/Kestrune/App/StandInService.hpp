#pragma once

#include "Platform/SharedInstances.hpp"

#include <memory>

namespace kestrune {

// The shared instance of a service that the shell starts but that is not built yet: it
// records its start (a second start does nothing), so that start-up keeps its order and
// the real service takes its place under the same name.
template <class Service>
class StandInService {
public:
    static Service& shared() {
        static SharedInstance<Service> instance;
        return instance.get([] { return std::make_shared<Service>(); });
    }
    void start() { started_ = true; }
    bool isStarted() const { return started_; }

private:
    bool started_ = false;
};

}  // namespace kestrune
