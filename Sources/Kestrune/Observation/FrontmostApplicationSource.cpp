#include "Kestrune/Observation/FrontmostApplicationSource.hpp"

#include "Platform/Platform.hpp"

namespace kestrune {

RunningApplicationPtr FrontmostApplicationSource::application() {
    return Platform::current().workspace.frontmostApplication();
}

}  // namespace kestrune
