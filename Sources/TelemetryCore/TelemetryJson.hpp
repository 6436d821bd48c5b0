#pragma once

#include "Platform/StrictJson.hpp"

// The error reports read their stores and answers with the shared strict reader.
namespace kestrune {
namespace TelemetryJson = StrictJson;
}  // namespace kestrune
