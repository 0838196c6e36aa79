# Shared part of the two mingw-w64 toolchain files. The caller sets KV_MINGW_TRIPLE.
#
# The "-posix" thread model is used on purpose. GCC 12's "-win32" model has
# no std::mutex, std::condition_variable or std::thread, and GoogleTest 1.12
# needs them on mingw; one model for the program and its tests keeps a single
# libstdc++ in every link. The winpthreads runtime that comes with it is
# linked statically like everything else. The program's own threads still
# use the Win32 calls the design names (_beginthreadex, events).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER   ${KV_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KV_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER  ${KV_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${KV_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
