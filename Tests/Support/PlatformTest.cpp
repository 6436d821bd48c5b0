/*
 * Flushes Qt's deferred deletions, if an application exists, before the fixture's platform is
 * destroyed.
 */
#include "PlatformTest.hpp"

#include <QCoreApplication>
#include <QEvent>

namespace kestrune::testing {

PlatformTest::~PlatformTest() {
    if (QCoreApplication::instance()) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace kestrune::testing
