# Sanitizer and fuzzing builds. Both change how every file is compiled, so they
# live in a build folder of their own and leave the normal build alone:
#
#   CC=clang-19 CXX=clang++-19 cmake -S . -B build-sanitize \
#     -DCORVANE_SANITIZE=ON -DCORVANE_FUZZ=ON -DCORVANE_TESTS=ON
#
# CORVANE_SANITIZE compiles everything with AddressSanitizer and
# UndefinedBehaviorSanitizer; any report ends the process with a failure.
# CORVANE_FUZZ (clang only) adds libFuzzer's coverage instrumentation and the
# fuzz targets of tests/fuzz.
option(CORVANE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(CORVANE_FUZZ "Build the libFuzzer targets (needs clang; turns CORVANE_SANITIZE on)" OFF)

if(CORVANE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "CORVANE_FUZZ needs clang: configure with CC=clang-19 CXX=clang++-19")
  endif()
  set(CORVANE_SANITIZE ON CACHE BOOL "Build with AddressSanitizer and UndefinedBehaviorSanitizer" FORCE)
  add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-fsanitize=fuzzer-no-link>)
endif()

if(CORVANE_SANITIZE)
  # -fno-sanitize-recover: an undefined-behaviour report fails the run instead
  # of scrolling past in a log. The libc's fortified calls would bypass
  # AddressSanitizer's own checks of the same calls, so fortification is off.
  # The vptr check is left out: JavaScriptCore is built without type
  # information, and when it releases a shared pointer through this program's
  # copy of the standard library's template (dropping a JavaScript context of
  # our own, as large bridge answers do) the check cannot recognise the object
  # and reports it; no suppression reaches that report.
  add_compile_options(
    $<$<COMPILE_LANGUAGE:C,CXX>:-U_FORTIFY_SOURCE>
    $<$<COMPILE_LANGUAGE:C,CXX>:-fsanitize=address,undefined>
    $<$<COMPILE_LANGUAGE:C,CXX>:-fno-sanitize=vptr>
    $<$<COMPILE_LANGUAGE:C,CXX>:-fno-sanitize-recover=all>
    $<$<COMPILE_LANGUAGE:C,CXX>:-fno-omit-frame-pointer>)
  add_link_options(-fsanitize=address,undefined)
endif()
