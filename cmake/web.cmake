# The browser build with Debian's emscripten: third-party libraries the native build finds
# through pkg-config and CMake packages are reached here as the browser has them.
#   nlohmann-json, stb   the system's headers, through a folder that holds only them (the
#                        system include folder itself would bring the host's C library along)
#   Box2D                built from its source with em++ by scripts/build-web.sh (box2d_DIR)
#   OpenAL               emscripten's WebAudio implementation (-lopenal)
#   SDL2, libcurl        not used: the window, input and network have web implementations

# The native build's assets, packed into the page's data file.
set(QM_WEB_ASSETS "" CACHE PATH "Assets folder of a native build (atlas, sounds, stages)")
if(NOT IS_DIRECTORY "${QM_WEB_ASSETS}" OR NOT EXISTS "${QM_WEB_ASSETS}/atlas.png")
  message(FATAL_ERROR "QM_WEB_ASSETS must name a native build's assets folder "
                      "(scripts/build-web.sh builds one); got '${QM_WEB_ASSETS}'")
endif()
set(QM_ASSET_OUT "${QM_WEB_ASSETS}")

set(QM_WEB_INCLUDE "${CMAKE_BINARY_DIR}/third-party-include")
file(MAKE_DIRECTORY "${QM_WEB_INCLUDE}")
foreach(dir nlohmann stb)
  if(NOT IS_DIRECTORY "/usr/include/${dir}")
    message(FATAL_ERROR "/usr/include/${dir} is missing: run scripts/install-deps.sh")
  endif()
  if(NOT EXISTS "${QM_WEB_INCLUDE}/${dir}")
    file(CREATE_LINK "/usr/include/${dir}" "${QM_WEB_INCLUDE}/${dir}" SYMBOLIC)
  endif()
endforeach()

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE "${QM_WEB_INCLUDE}")
# The native build links Debian's stb library; here its implementation is compiled in.
add_library(stb INTERFACE IMPORTED GLOBAL)
target_include_directories(stb SYSTEM INTERFACE "${QM_WEB_INCLUDE}")

# Routines hand over to each other by symmetric transfer, a tail call in WebAssembly.
add_compile_options(-mtail-call)
add_link_options(-mtail-call)

# Readers report bad input by exception (JSON, stages): catching must work in the browser too.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
