# The browser build's program: zelmor.js + zelmor.wasm (+ its worker), the data file the game
# reads at start-up, and the page around them (web/), all in <build>/site, which zelmor-board
# serves. The film's pictures are not in the data file: the page fetches them while the film plays.
set(ZELMOR_SITE_DIR ${CMAKE_BINARY_DIR}/site)
set_target_properties(zelmor PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${ZELMOR_SITE_DIR})
set(WEB_DIR ${CMAKE_SOURCE_DIR}/web)
target_link_options(zelmor PRIVATE
  -sPTHREAD_POOL_SIZE=8
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=268435456 -sMAXIMUM_MEMORY=1073741824
  -sFETCH=1 -lidbfs.js
  # SDL's web audio calls these helpers of emscripten's, which nothing else pulls in.
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${WEB_DIR}/sdl-helpers.json
  -sMAX_WEBGL_VERSION=2
  -sENVIRONMENT=web,worker
  -sEXIT_RUNTIME=0
  -sEXPORTED_RUNTIME_METHODS=['FS','callMain']
  -Wno-pthreads-mem-growth
  "SHELL:--pre-js ${WEB_DIR}/pre.js"
  "SHELL:--preload-file ${CMAKE_BINARY_DIR}/web-assets@/assets"
  "SHELL:--preload-file /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf@/fonts/DejaVuSans.ttf")
set_property(TARGET zelmor APPEND PROPERTY LINK_DEPENDS ${WEB_DIR}/pre.js)

# The data file's assets, staged in <build>/web-assets: what the game reads at run time, less the
# film's pictures (streamed, below), the packaging's pictures, the sprites' and catalogues' sources.
# Its PNGs are recompressed without loss (optipng): the same pixels and sizes, so the same ride,
# in about two thirds of the bytes.
find_program(OPTIPNG optipng REQUIRED)
file(GLOB_RECURSE WEB_ASSET_SOURCES CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/assets ${CMAKE_SOURCE_DIR}/assets/*)
list(FILTER WEB_ASSET_SOURCES EXCLUDE REGEX "^(video/frames/|branding/|i18n/|icon\\.png$|vehicles/car\\.png$|vehicles/sportscar\\.png$)")
# Files the first frame does not need stay out of the data file too: the page fetches them into
# the game's files once the first frame is up (web/page.js), as listed in late-files.json. The
# SBRO picture is drawn only in SBRO mode, well into a ride, and only drawn (it shapes nothing).
set(WEB_LATE_REGEX "^sbro/sbro\\.png$")
set(web_assets)
set(web_late_assets)
foreach(rel ${WEB_ASSET_SOURCES})
  if(rel MATCHES "${WEB_LATE_REGEX}")
    set(out ${ZELMOR_SITE_DIR}/assets/${rel})
    list(APPEND web_late_assets ${rel})
    file(REMOVE ${CMAKE_BINARY_DIR}/web-assets/${rel}) # an earlier build's copy would be packed
  else()
    set(out ${CMAKE_BINARY_DIR}/web-assets/${rel})
  endif()
  get_filename_component(out_dir ${out} DIRECTORY)
  if(rel MATCHES "\\.png$")
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
      COMMAND ${OPTIPNG} -quiet -o2 -clobber -out ${out} ${CMAKE_SOURCE_DIR}/assets/${rel}
      DEPENDS ${CMAKE_SOURCE_DIR}/assets/${rel} VERBATIM)
  else()
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/assets/${rel} ${out}
      DEPENDS ${CMAKE_SOURCE_DIR}/assets/${rel} VERBATIM)
  endif()
  list(APPEND web_assets ${out})
endforeach()
set(web_late_json "")
foreach(rel ${web_late_assets})
  if(web_late_json)
    string(APPEND web_late_json ", ")
  endif()
  string(APPEND web_late_json "\"assets/${rel}\"")
endforeach()
file(CONFIGURE OUTPUT ${ZELMOR_SITE_DIR}/late-files.json CONTENT "[${web_late_json}]\n" @ONLY)
add_custom_target(web_assets DEPENDS ${web_assets})
add_dependencies(zelmor web_assets)
set_property(TARGET zelmor APPEND PROPERTY LINK_DEPENDS ${web_assets})

# The page's own files beside the program.
file(GLOB WEB_PAGE_FILES CONFIGURE_DEPENDS ${WEB_DIR}/*.html ${WEB_DIR}/page.js ${WEB_DIR}/sw.js ${WEB_DIR}/*.webmanifest)
add_custom_target(web_page ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZELMOR_SITE_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${WEB_PAGE_FILES} ${ZELMOR_SITE_DIR}
  DEPENDS ${WEB_PAGE_FILES} VERBATIM)

# Compressed copies beside the big files, which zelmor-board sends to browsers that take them:
# gzip always, brotli where Debian's encoder is installed.
find_program(GZIP gzip REQUIRED)
find_program(BROTLI brotli)
set(WEB_COMPRESSED zelmor.js zelmor.wasm zelmor.data zelmor.worker.js)
set(compress_commands)
foreach(f ${WEB_COMPRESSED})
  list(APPEND compress_commands COMMAND ${GZIP} -9 -n -k -f ${ZELMOR_SITE_DIR}/${f})
  if(BROTLI)
    list(APPEND compress_commands COMMAND ${BROTLI} -q 11 -k -f ${ZELMOR_SITE_DIR}/${f})
  endif()
endforeach()
add_custom_command(TARGET zelmor POST_BUILD ${compress_commands} VERBATIM)

# The home screen's icons, scaled from the game's icon (Lanczos, as the desktop's own).
find_program(FFMPEG ffmpeg REQUIRED)
set(web_icons)
foreach(side 192 512)
  set(icon ${ZELMOR_SITE_DIR}/icon-${side}.png)
  add_custom_command(OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZELMOR_SITE_DIR}
    COMMAND ${FFMPEG} -loglevel error -y -i ${CMAKE_SOURCE_DIR}/assets/icon.png
      -vf scale=${side}:${side}:flags=lanczos ${icon}
    DEPENDS ${CMAKE_SOURCE_DIR}/assets/icon.png VERBATIM)
  list(APPEND web_icons ${icon})
endforeach()
add_custom_target(web_icons ALL DEPENDS ${web_icons})

# The film's pictures stay out of the data file, fetched one by one while the film plays
# (src/engine/web/picture_source_web.cpp). The vehicles' stay in: their sizes shape the ride, which
# must not depend on how the network did.
set(streamed_commands)
set(streamed_files)
foreach(folder video/frames)
  file(GLOB files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/${folder}/*.jpg ${CMAKE_SOURCE_DIR}/assets/${folder}/*.png)
  list(APPEND streamed_commands COMMAND ${CMAKE_COMMAND} -E make_directory ${ZELMOR_SITE_DIR}/assets/${folder}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${files} ${ZELMOR_SITE_DIR}/assets/${folder})
  list(APPEND streamed_files ${files})
endforeach()
add_custom_target(web_streamed_pictures ALL ${streamed_commands} DEPENDS ${streamed_files} VERBATIM)
