# The label font. A build-time tool reads the Hershey Roman simplex font with
# libhersheyfont and writes its glyphs as a C++ table, which plixcore
# compiles in: plix reads no font file when it runs and links nothing of the
# library (GPL), which only the tool uses.
find_file(PLIX_ROWMANS_JHF rowmans.jhf
          PATHS /usr/share/hershey-fonts /usr/local/share/hershey-fonts)
if(NOT PLIX_ROWMANS_JHF)
  message(FATAL_ERROR "The Hershey font rowmans.jhf was not found: install the Debian package "
                      "hershey-fonts-data (apt-get install hershey-fonts-data)")
endif()
find_path(PLIX_HERSHEYFONT_INCLUDE hersheyfont.h)
find_library(PLIX_HERSHEYFONT_LIBRARY hersheyfont)
if(NOT PLIX_HERSHEYFONT_INCLUDE OR NOT PLIX_HERSHEYFONT_LIBRARY)
  message(FATAL_ERROR "libhersheyfont was not found: install the Debian package "
                      "libhersheyfont-dev (apt-get install libhersheyfont-dev)")
endif()

add_executable(plix_font_gen ${CMAKE_CURRENT_LIST_DIR}/font_gen.cpp)
target_include_directories(plix_font_gen PRIVATE ${PLIX_HERSHEYFONT_INCLUDE})
target_link_libraries(plix_font_gen PRIVATE ${PLIX_HERSHEYFONT_LIBRARY})
# A build step, not part of plix: no sanitizer or fuzzer instrumentation,
# whose reports about the library would stop the build.
set_property(TARGET plix_font_gen PROPERTY COMPILE_OPTIONS -Wall -Wextra)
set_property(TARGET plix_font_gen PROPERTY LINK_OPTIONS "")

set(PLIX_FONT_TABLE ${CMAKE_CURRENT_BINARY_DIR}/font/font_table.cpp)
add_custom_command(
  OUTPUT ${PLIX_FONT_TABLE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/font
  COMMAND plix_font_gen ${PLIX_ROWMANS_JHF} ${PLIX_FONT_TABLE}
  DEPENDS plix_font_gen ${PLIX_ROWMANS_JHF}
  COMMENT "Generating the label font's table from ${PLIX_ROWMANS_JHF}"
  VERBATIM)
target_sources(plixcore PRIVATE ${CMAKE_CURRENT_LIST_DIR}/font.cpp ${PLIX_FONT_TABLE})
