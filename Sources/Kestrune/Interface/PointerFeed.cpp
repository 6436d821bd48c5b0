/*
 * Holds the one shared callback, created empty on first use.
 */
#include "Kestrune/Interface/PointerFeed.hpp"

namespace kestrune {

std::function<void(PointerFeed::Kind, Point)>& PointerFeed::sink() {
    static std::function<void(Kind, Point)> callback;
    return callback;
}

}  // namespace kestrune
