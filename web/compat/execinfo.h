// <execinfo.h> for the web build: WebAssembly code cannot walk its own stack frames, so a
// crash entry and a field report carry the message and time without the frame list.
#pragma once
#include <stdlib.h>

static inline int backtrace(void** frames, int size) {
  (void)frames;
  (void)size;
  return 0;
}
// An empty list the caller frees, as the C library's does.
static inline char** backtrace_symbols(void* const* frames, int size) {
  (void)frames;
  (void)size;
  return (char**)calloc(1, sizeof(char*));
}
static inline void backtrace_symbols_fd(void* const* frames, int size, int fd) {
  (void)frames;
  (void)size;
  (void)fd;
}
