# Every dependency comes from a Debian package (scripts/install-deps).
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  # Precompiled headers are cached only when ccache may overlook their defines and time macros.
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros ${CCACHE_PROGRAM})
endif()

find_package(Threads REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Test)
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
