# Every target of the project compiles with these warnings, and warnings are errors.
add_library(vantorelle_warnings INTERFACE)
target_compile_options(vantorelle_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Werror -Wshadow -Wnon-virtual-dtor -Wold-style-cast
  -Wcast-align -Woverloaded-virtual -Wimplicit-fallthrough
  # GCC 12 reports std::string copies as overlapping at -O2 (its bug 105329), a false alarm.
  $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>)

# Sanitizers for the debug preset.
option(VANTORELLE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(VANTORELLE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# libFuzzer targets need clang.
option(VANTORELLE_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
