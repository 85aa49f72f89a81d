# The hardening Debian builds its packages with (dpkg-buildflags with
# hardening=+all), so that the packaged program has it too: a stack
# protector, fortified C library calls, and a read-only relocation table
# bound at start. PIE is already the compiler's default on Debian.
option(SUDBINKA_HARDENING "Build with the hardening flags of Debian packages" ON)
# WebAssembly (the browser build) has neither a stack protector nor an ELF
# relocation table.
if(SUDBINKA_HARDENING AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT EMSCRIPTEN)
  add_compile_options(-fstack-protector-strong)
  # The fortified calls need the optimiser. A build that sets its own level
  # of them, or runs under the sanitizers (which check the same calls in
  # their own way), is left as it is.
  if(NOT CMAKE_CXX_FLAGS MATCHES "_FORTIFY_SOURCE|-fsanitize")
    add_compile_definitions($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
  endif()
  # Only ELF linkers know relocation tables (macOS's does not).
  include(CheckLinkerFlag)
  check_linker_flag(CXX "LINKER:-z,relro,-z,now" SUDBINKA_LINKER_RELRO)
  if(SUDBINKA_LINKER_RELRO)
    add_link_options(LINKER:-z,relro LINKER:-z,now)
  endif()
endif()
