# The hardening Debian builds its packages with (fortified libc calls, a strong stack protector,
# format checks, read-only relocations bound at start, position-independent programs), for every
# optimised build that carries no sanitizer: the programs that get installed are built this way
# whether the build is a packager's or ours.
#
# The flags are dpkg-buildflags' own when it is there (so a newer Debian's additions come along),
# without its optimisation and debug flags, which the build type decides.
option(ZELMOR_HARDEN "build with Debian's hardening flags (optimised builds without sanitizers)" ON)

# ZELMOR_HARDENED says whether this build got them: only such a build is packaged.
set(ZELMOR_HARDENED FALSE)
# The flags are for Linux programs; the browser build's compiler and linker have none of them.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()

set(optimised FALSE)
if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  set(optimised TRUE)
endif()
if(NOT ZELMOR_HARDEN OR NOT optimised OR ZELMOR_SANITIZE OR ZELMOR_FUZZ)
  return()
endif()

include(CheckPIESupported)
check_pie_supported(LANGUAGES C CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

# A packager's own flags (debian/rules exports dpkg-buildflags' into CXXFLAGS and LDFLAGS) are the
# hardening already: they stay as they are, with nothing added twice.
if(CMAKE_CXX_FLAGS MATCHES "_FORTIFY_SOURCE")
  set(ZELMOR_HARDENED TRUE)
  return()
endif()

find_program(DPKG_BUILDFLAGS dpkg-buildflags)
set(harden_compile)
set(harden_link)
if(DPKG_BUILDFLAGS)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
        ${DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    if(failed)
      set(DPKG_BUILDFLAGS "")
      break()
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-(g.*|O.*|f(file|debug|macro)-prefix-map=.*)$")
    if(kind STREQUAL "LDFLAGS")
      list(APPEND harden_link ${flags})
    else()
      list(APPEND harden_compile ${flags})
    endif()
  endforeach()
endif()
if(NOT DPKG_BUILDFLAGS)
  # What dpkg-buildflags of Debian 12 answers with hardening=+all.
  set(harden_compile -Wdate-time -D_FORTIFY_SOURCE=2 -fstack-protector-strong -Wformat -Werror=format-security)
  set(harden_link -Wl,-z,relro -Wl,-z,now)
endif()
add_compile_options(${harden_compile})
add_link_options(${harden_link})
set(ZELMOR_HARDENED TRUE)
