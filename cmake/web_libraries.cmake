# The libraries of the browser build, under the names the desktop build finds them by: SDL2,
# FreeType, Clipper and zlib compiled for wasm by tools/web-deps into ZELMOR_WEB_PREFIX, and the
# header-only ones from Debian's headers (linked there too).
set(ZELMOR_WEB_PREFIX "${CMAKE_BINARY_DIR}/deps/prefix" CACHE PATH "where tools/web-deps put the wasm libraries")
if(NOT EXISTS "${ZELMOR_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "no wasm SDL2 in ${ZELMOR_WEB_PREFIX}: run tools/web-deps ${CMAKE_BINARY_DIR}/deps first")
endif()
# Threads are pthreads on Web Workers: every object file must be built for shared memory.
add_compile_options(-pthread)
add_link_options(-pthread)

function(zelmor_web_library name)
  cmake_parse_arguments(L "" "" "INCLUDES;LIBS;LINK" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set(dirs)
  foreach(d ${L_INCLUDES})
    list(APPEND dirs "${ZELMOR_WEB_PREFIX}/include/${d}")
  endforeach()
  set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${dirs}")
  set(libs)
  foreach(l ${L_LIBS})
    list(APPEND libs "${ZELMOR_WEB_PREFIX}/lib/${l}")
  endforeach()
  set_target_properties(${name} PROPERTIES INTERFACE_LINK_LIBRARIES "${libs};${L_LINK}")
endfunction()

zelmor_web_library(PkgConfig::SDL2 INCLUDES SDL2 LIBS libSDL2.a)
zelmor_web_library(PkgConfig::FREETYPE INCLUDES freetype2 LIBS libfreetype.a)
zelmor_web_library(PkgConfig::STB INCLUDES stb LIBS libstb.a)
zelmor_web_library(PkgConfig::POLYCLIPPING INCLUDES polyclipping LIBS libpolyclipping.a)
zelmor_web_library(ZLIB::ZLIB INCLUDES . LIBS libz.a)
zelmor_web_library(nlohmann_json::nlohmann_json INCLUDES .)
# Emscripten 3.1.6's libc++ has no <coroutine> yet: ours maps it onto <experimental/coroutine>.
include_directories(BEFORE SYSTEM ${CMAKE_SOURCE_DIR}/src/engine/web/compat)
add_compile_options(-Wno-deprecated-experimental-coroutine)
