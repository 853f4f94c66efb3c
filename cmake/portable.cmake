# One binary for every current distribution (glibc 2.34 or later): ICU, whose
# soname changes with each release, is linked in with its data trimmed to
# what quorvel uses; libstdc++ too. The desktop libraries stay
# shared: their sonames are the same everywhere. GLib is held to the API of
# 2.72 (Ubuntu 22.04), the oldest GLib of the distributions it is for.
#
# Defines quorvel_icu: ICU as the rest of the build links it.
option(QUORVEL_PORTABLE "Link ICU (data trimmed), libstdc++ and libgcc statically" ON)

add_library(quorvel_icu INTERFACE)
set(QUORVEL_PORTABLE_ACTIVE FALSE)
if(QUORVEL_PORTABLE)
  find_library(ICU_UC_STATIC NAMES libicuuc.a HINTS ${ICU_LIBRARY_DIRS} ${ICU_LIBDIR})
  find_library(ICU_DATA_STATIC NAMES libicudata.a HINTS ${ICU_LIBRARY_DIRS} ${ICU_LIBDIR})
  find_program(ICUPKG icupkg)
  find_program(GENCCODE genccode)
  if(ICU_UC_STATIC AND ICU_DATA_STATIC AND ICUPKG AND GENCCODE)
    set(QUORVEL_PORTABLE_ACTIVE TRUE)
  else()
    message(WARNING "quorvel: QUORVEL_PORTABLE needs ICU's static libraries and its tools "
                    "(Debian: libicu-dev, icu-devtools); ICU is linked as a shared library")
  endif()
endif()

if(QUORVEL_PORTABLE_ACTIVE)
  enable_language(ASM)
  set(data_dir ${CMAKE_CURRENT_BINARY_DIR}/icu-data)
  add_custom_command(
    OUTPUT ${data_dir}/icu_data.S
    COMMAND ${PROJECT_SOURCE_DIR}/cmake/trim-icu-data ${ICU_DATA_STATIC} ${PROJECT_SOURCE_DIR}/cmake/icu-data-keep.txt
            ${data_dir}
    DEPENDS ${PROJECT_SOURCE_DIR}/cmake/trim-icu-data ${PROJECT_SOURCE_DIR}/cmake/icu-data-keep.txt ${ICU_DATA_STATIC}
    COMMENT "Trimming ICU's data to what quorvel uses")
  add_library(quorvel_icu_data STATIC ${data_dir}/icu_data.S)
  target_include_directories(quorvel_icu INTERFACE ${ICU_INCLUDE_DIRS})
  target_link_libraries(quorvel_icu INTERFACE ${ICU_UC_STATIC} quorvel_icu_data ${CMAKE_DL_LIBS})
  add_compile_definitions(GLIB_VERSION_MIN_REQUIRED=GLIB_VERSION_2_72 GLIB_VERSION_MAX_ALLOWED=GLIB_VERSION_2_72)
  message(STATUS "quorvel: portable: ICU ${ICU_VERSION} linked in, data trimmed; libstdc++ linked in")
else()
  target_link_libraries(quorvel_icu INTERFACE PkgConfig::ICU)
endif()

# The programs a user runs carry libstdc++ in them (the libstdc++ of older
# distributions lacks this compiler's symbols); libgcc_s stays shared, since
# its static unwinder asks for glibc 2.35. The tests and benchmarks share the
# system's libstdc++ with the libraries they load.
function(quorvel_portable_program target)
  if(QUORVEL_PORTABLE_ACTIVE AND NOT QUORVEL_SANITIZE AND NOT QUORVEL_FUZZ)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src/main/older_glibc.cpp)
    target_link_options(${target} PRIVATE -static-libstdc++)
  endif()
endfunction()
