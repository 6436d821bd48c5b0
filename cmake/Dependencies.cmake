# Every dependency comes from a Debian package (scripts/install-deps).
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  # Precompiled headers are cached only when ccache may overlook their defines and time macros.
  # Paths below the source folder are hashed relative to it and the working folder is left out of
  # the hash, so that a clone in another folder reuses the objects of one built before; debug
  # information names the source folder "." for the same reason. No compile line may carry an
  # absolute path of its own (the tests' folders come from one generated unit).
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
      CCACHE_SLOPPINESS=pch_defines,time_macros
      CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=true ${CCACHE_PROGRAM})
endif()

find_package(Threads REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Test)
# QtTest would give every unit that links it its source and build folders as defines, for
# QFINDTESTDATA, which no test uses; they would make those objects differ from clone to clone.
get_target_property(qt_test_definitions Qt6::Test INTERFACE_COMPILE_DEFINITIONS)
list(FILTER qt_test_definitions EXCLUDE REGEX "^QT_TESTCASE_(SOURCE|BUILD)DIR=")
set_target_properties(Qt6::Test PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${qt_test_definitions}")
find_package(PkgConfig REQUIRED)
pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET libplist-2.0)
pkg_check_modules(UNWIND REQUIRED IMPORTED_TARGET libunwind)
# The tests' loopback HTTPS server.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
# The live-session test's screenshot of a virtual X display, and its close request.
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
# HEIC and HEIF pictures attached to problem reports (Qt reads the other kinds).
pkg_check_modules(HEIF REQUIRED IMPORTED_TARGET libheif)
find_package(ICU REQUIRED COMPONENTS uc i18n)
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(LibArchive REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(GTest REQUIRED)
if(KESTRUNE_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()
