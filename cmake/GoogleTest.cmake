# GoogleTest from the source tree of Debian's googletest package, built with
# the same cross toolchain as the code under test.
set(KV_GOOGLETEST_DIR /usr/src/googletest/googletest CACHE PATH "GoogleTest source folder")
if(NOT EXISTS ${KV_GOOGLETEST_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest sources not found in ${KV_GOOGLETEST_DIR}: install googletest")
endif()
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${KV_GOOGLETEST_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
target_compile_options(gtest PRIVATE -w)
target_compile_options(gtest_main PRIVATE -w)
