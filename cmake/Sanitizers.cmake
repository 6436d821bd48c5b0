# Instrumentation of the whole build, chosen by the presets:
#   KESTRUNE_SANITIZE  AddressSanitizer (with leak checks) and UndefinedBehaviorSanitizer; every
#                      finding ends the program, so that a test or a run that meets one fails.
#   KESTRUNE_FUZZ      libFuzzer's coverage on every unit (clang), so that the tests and the fuzz
#                      harnesses in Fuzz/ come from one build; the harnesses link libFuzzer itself.
#   KESTRUNE_TSAN      ThreadSanitizer.
if(KESTRUNE_SANITIZE AND KESTRUNE_TSAN)
  message(FATAL_ERROR "KESTRUNE_SANITIZE and KESTRUNE_TSAN cannot be combined")
endif()
if(KESTRUNE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(KESTRUNE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KESTRUNE_FUZZ needs clang (libFuzzer)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
if(KESTRUNE_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
