#pragma once

// Folders and programs of this build that the tests and the fuzz harnesses read. They are defined
// in one unit that the build generates, so that no other compile line names a folder of this
// machine and objects compiled in one clone serve another.
namespace kestrune::testing {

const char* builtBundle();              // the application's bundle, <build>/Kestrune.app
const char* legacyCorrectionReleases(); // Resources/LegacyCorrection of the source folder
const char* scenarioFolder();           // Tests/Scenarios of the source folder
const char* crashProbeProgram();        // the CrashProbe program
const char* sourceFolder();             // the source folder itself

} // namespace kestrune::testing
