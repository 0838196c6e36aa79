# The LZMA SDK encoder and decoder as Debian's lzma-dev installs them
# (sources under /usr/include/lzma), built single-threaded for this toolchain.
set(KV_LZMA_SDK_DIR /usr/include/lzma CACHE PATH "Folder holding LzmaEnc.c, LzmaDec.c and LzFind.c")
foreach(file LzmaEnc.c LzmaDec.c LzFind.c LzmaEnc.h LzmaDec.h Types.h)
  if(NOT EXISTS ${KV_LZMA_SDK_DIR}/${file})
    message(FATAL_ERROR "LZMA SDK file ${KV_LZMA_SDK_DIR}/${file} is missing: install lzma-dev")
  endif()
endforeach()
add_library(lzmasdk STATIC
  ${KV_LZMA_SDK_DIR}/LzmaEnc.c
  ${KV_LZMA_SDK_DIR}/LzmaDec.c
  ${KV_LZMA_SDK_DIR}/LzFind.c)
target_compile_definitions(lzmasdk PUBLIC _7ZIP_ST)
target_include_directories(lzmasdk SYSTEM PUBLIC ${KV_LZMA_SDK_DIR})
target_compile_options(lzmasdk PRIVATE -w)
