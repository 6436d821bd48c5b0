#pragma once

// The programs of this build that the benchmarks start or read, defined in one unit that the build
// generates, so that no other compile line names a folder of this machine.
namespace kestrune::bench {

const char* applicationExecutable();   // Kestrune.app/Contents/MacOS/kestrune
const char* correctionModuleProgram(); // kestrune-correction-module
const char* bareTrayProgram();         // kestrune-bare-tray
const char* buildFolder();             // a folder of the build, on the build's own disk

} // namespace kestrune::bench
