#pragma once

namespace kestrune {

// The processor time that the simulated Lightroom spends in this process when it runs live beside
// the application: its plug-in's rounds, its correction modules and its window. On a Mac Lightroom
// runs in a process of its own, so a measurement of the application's own use leaves this out.
// Any thread.
class SimulatedProcessorTime {
public:
    // Adds the calling thread's processor time between construction and destruction.
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        long long start_;
    };

    // The seconds added so far.
    static double seconds();
};

}  // namespace kestrune
