# Every dependency comes from a Debian 12 package (scripts/install-deps.sh installs them).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
# ICU and SQLite are linked as shared libraries, except into a program that sets the target property
# PELLORY_SYSTEM_ARCHIVES (see pellory_lean_program): that one takes their archives, so that it neither
# loads nor binds their whole shared objects at start, only what it uses of them. The targets are made
# here, before the find modules, which then leave them to us.
foreach(target ICU::uc ICU::i18n ICU::data SQLite::SQLite3)
  add_library(${target} INTERFACE IMPORTED)
endforeach()
find_package(ICU REQUIRED COMPONENTS uc i18n data)
find_package(SQLite3 REQUIRED)
function(_pellory_system_library target shared archive_name)
  find_library(archive_${archive_name} NAMES ${archive_name} NO_CACHE)
  set(chosen "${shared}")
  if(archive_${archive_name})
    set(chosen "$<IF:$<BOOL:$<TARGET_PROPERTY:PELLORY_SYSTEM_ARCHIVES>>,${archive_${archive_name}},${shared}>")
  endif()
  set_property(TARGET ${target} APPEND PROPERTY INTERFACE_LINK_LIBRARIES "${chosen}")
endfunction()
# An archive's own dependencies come after it: i18n needs uc, uc needs data and the loader.
_pellory_system_library(ICU::i18n "${ICU_I18N_LIBRARY}" libicui18n.a)
target_link_libraries(ICU::i18n INTERFACE ICU::uc)
_pellory_system_library(ICU::uc "${ICU_UC_LIBRARY}" libicuuc.a)
target_link_libraries(ICU::uc INTERFACE ICU::data ${CMAKE_DL_LIBS} Threads::Threads)
_pellory_system_library(ICU::data "${ICU_DATA_LIBRARY}" libicudata.a)
_pellory_system_library(SQLite::SQLite3 "${SQLite3_LIBRARY}" libsqlite3.a)
target_link_libraries(SQLite::SQLite3 INTERFACE ${CMAKE_DL_LIBS} Threads::Threads m)
foreach(target ICU::uc ICU::i18n ICU::data)
  target_include_directories(${target} INTERFACE ${ICU_INCLUDE_DIR})
endforeach()
target_include_directories(SQLite::SQLite3 INTERFACE ${SQLite3_INCLUDE_DIR})
find_package(RapidJSON REQUIRED)
find_package(CLI11 REQUIRED)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo cairo-svg cairo-pdf)
pkg_check_modules(PANGO REQUIRED IMPORTED_TARGET pangocairo pango fontconfig)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET libplist-2.0)
pkg_check_modules(SOXR REQUIRED IMPORTED_TARGET soxr)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(ALSA REQUIRED IMPORTED_TARGET alsa)
# The simulator's page server.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
# The speech engine is loaded by the first process that recognises speech, not linked: it and the numerics
# it pulls in (LAPACK, BLAS, the Fortran runtime) stay out of every other process. Its headers are compiled
# against, and the file to load is found here.
pkg_check_modules(POCKETSPHINX REQUIRED pocketsphinx sphinxbase)
pkg_get_variable(pocketsphinx_libdir pocketsphinx libdir)
find_library(pocketsphinx_library NAMES pocketsphinx HINTS "${pocketsphinx_libdir}" REQUIRED)
file(REAL_PATH "${pocketsphinx_library}" pocketsphinx_library_file)
# Debian's sphinxbase.pc names /usr/include/sphinxbase, which the package does not ship; keep only real folders.
set(pocketsphinx_includes ${POCKETSPHINX_INCLUDE_DIRS})
list(FILTER pocketsphinx_includes EXCLUDE REGEX "^/usr/include/sphinxbase$")
add_library(Pellory::PocketsphinxOnDemand INTERFACE IMPORTED)
target_include_directories(Pellory::PocketsphinxOnDemand INTERFACE ${pocketsphinx_includes})
target_compile_definitions(Pellory::PocketsphinxOnDemand
  INTERFACE PELLORY_POCKETSPHINX_LIBRARY="${pocketsphinx_library_file}")
target_link_libraries(Pellory::PocketsphinxOnDemand INTERFACE ${CMAKE_DL_LIBS})

# RapidJSON's config gives include directories only; wrap them in a target.
if(NOT TARGET RapidJSON::RapidJSON)
  add_library(RapidJSON::RapidJSON INTERFACE IMPORTED)
  target_include_directories(RapidJSON::RapidJSON INTERFACE ${RapidJSON_INCLUDE_DIRS} ${RAPIDJSON_INCLUDE_DIRS})
endif()

if(PELLORY_TESTS)
  find_package(GTest REQUIRED)
endif()
if(PELLORY_BENCHMARKS)
  find_package(benchmark REQUIRED)
  find_package(nlohmann_json REQUIRED)
endif()
