# Precompiled headers for the heavy headers most units include: the standard library everywhere,
# nlohmann-json in the application, GoogleTest and GoogleMock in the tests. One header set per
# kind of target; the test programs share the one compiled for the test support library.
set(KESTRUNE_PCH_STANDARD
  <algorithm> <atomic> <chrono> <cstdint> <filesystem> <functional> <map> <memory> <mutex>
  <optional> <set> <string> <string_view> <unordered_map> <utility> <variant> <vector>)

function(kestrune_precompile target)
  if(NOT KESTRUNE_PCH)
    return()
  endif()
  cmake_parse_arguments(ARG "" "REUSE_FROM" "HEADERS" ${ARGN})
  if(ARG_REUSE_FROM)
    target_precompile_headers(${target} REUSE_FROM ${ARG_REUSE_FROM})
  else()
    target_precompile_headers(${target} PRIVATE ${KESTRUNE_PCH_STANDARD} ${ARG_HEADERS})
  endif()
endfunction()
