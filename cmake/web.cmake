# The game in a web browser, configured by scripts/web under emcmake: the libraries come from
# the prefix that script builds (CMAKE_PREFIX_PATH), the content and two DejaVu faces are
# packaged beside the program, and web/ holds the page around it.

set(NK_WEB_FONTS /usr/share/fonts/truetype/dejavu CACHE PATH "Folder with DejaVuSans.ttf and DejaVuSans-Bold.ttf")

# Game code throws and catches (content and save files are checked through exceptions).
target_compile_options(nk_options INTERFACE -fexceptions)
target_link_options(nk_options INTERFACE -fexceptions)
target_include_directories(nk_options SYSTEM INTERFACE $<$<COMPILE_LANGUAGE:CXX>:${CMAKE_CURRENT_LIST_DIR}/web-include>)
target_compile_options(nk_options INTERFACE -Wno-deprecated-experimental-coroutine)

find_package(SDL2 CONFIG REQUIRED)
find_package(SDL2_image CONFIG REQUIRED)
find_package(SDL2_ttf CONFIG REQUIRED)
find_package(SDL2_mixer CONFIG REQUIRED)
# The name the desktop's pkg-config gives the SDL libraries.
add_library(PkgConfig::SDL INTERFACE IMPORTED)
target_link_libraries(PkgConfig::SDL INTERFACE SDL2_image::SDL2_image-static SDL2_ttf::SDL2_ttf-static
                                               SDL2_mixer::SDL2_mixer-static SDL2::SDL2-static)

# The page's program: nagekiri.js, nagekiri.wasm and nagekiri.data (content and fonts).
function(nk_web_program target)
    target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/src/app/web/browser_game.cpp)
    set_target_properties(${target} PROPERTIES SUFFIX ".js")
    foreach(face DejaVuSans.ttf DejaVuSans-Bold.ttf)
        if(NOT EXISTS ${NK_WEB_FONTS}/${face})
            message(FATAL_ERROR "${NK_WEB_FONTS}/${face} is missing (apt-get install fonts-dejavu-core)")
        endif()
    endforeach()
    target_link_options(${target} PRIVATE
        -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
        -lidbfs.js --pre-js ${CMAKE_SOURCE_DIR}/web/pre.js
        # SDL's sound calls back into the module through dynCall (named in a file: CMake
        # mangles the "$" of its name).
        -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/cmake/web-library-functions.json
        "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content@/content"
        "SHELL:--preload-file ${NK_WEB_FONTS}/DejaVuSans.ttf@/fonts/DejaVuSans.ttf"
        "SHELL:--preload-file ${NK_WEB_FONTS}/DejaVuSans-Bold.ttf@/fonts/DejaVuSans-Bold.ttf")
    # The packaged files are written at link time: a changed content file links again.
    file(GLOB_RECURSE content CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/*)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/pre.js ${content})
endfunction()
