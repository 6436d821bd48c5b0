#pragma once

#include "Platform/AXElement.hpp"
#include "Platform/BoundedVisits.hpp"

namespace kestrune {

// Element handles by the element they stand for: by their hash, which equal handles share, and
// compared with `axEqual`.
struct AXElementIdentity {
    static std::size_t hash(const AXElementRef& element) { return element->hash(); }
    static bool same(const AXElementRef& a, const AXElementRef& b) { return axEqual(a, b); }
};

// The elements one walk of an application's Accessibility tree has entered: the application
// answers for its tree.
using AXVisits = BoundedVisits<AXElementRef, AXElementIdentity>;

}  // namespace kestrune
