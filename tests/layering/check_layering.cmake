cmake_minimum_required(VERSION 3.25)
# Fails when a source file breaks the layering:
#   - src/platform includes anything of the game (only "platform/..." headers are allowed);
#   - a game folder includes the scene data ("content/...") or the program ("app/...");
#   - a third-party header (SDL, Box2D, OpenAL, curl, stb, JSON, SQLite, httplib) appears in
#     src/ outside src/platform.
# Usage: cmake -DROOT=<tree with a src/ folder> -P check_layering.cmake
if(NOT ROOT)
  message(FATAL_ERROR "ROOT not set")
endif()

set(third_party "^(SDL|box2d/|AL/|curl/|stb_|nlohmann/|sqlite3|httplib)")
set(game_folders audio colours effects menus player profile run scenes screens tutorial ui)

file(GLOB_RECURSE sources RELATIVE "${ROOT}/src" "${ROOT}/src/*.h" "${ROOT}/src/*.cpp")
set(faults "")
foreach(rel IN LISTS sources)
  file(STRINGS "${ROOT}/src/${rel}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  string(REGEX MATCH "^[^/]+" top "${rel}")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*$" "\\1" header "${line}")
    string(REGEX MATCH "^[^/]+" headerTop "${header}")
    set(quoted FALSE)
    if(line MATCHES "include[ \t]*\"")
      set(quoted TRUE)
    endif()
    if(top STREQUAL "platform")
      if(quoted AND NOT header MATCHES "^platform/" AND header MATCHES "/")
        list(APPEND faults "src/${rel}: the platform includes game code: ${header}")
      endif()
    else()
      if(header MATCHES "${third_party}")
        list(APPEND faults "src/${rel}: third-party header outside src/platform: ${header}")
      endif()
      if(top IN_LIST game_folders AND quoted AND headerTop MATCHES "^(content|app)$")
        list(APPEND faults "src/${rel}: a game folder includes ${headerTop}/: ${header}")
      endif()
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "Layering broken:\n${text}")
endif()
list(LENGTH sources count)
message(STATUS "Layering holds over ${count} files")
