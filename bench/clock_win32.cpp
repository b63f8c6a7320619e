/*
 * Turns performance counter ticks into seconds, asking for the frequency only while it is zero.
 */
#include <windows.h>

#include "bench.hpp"

double now() {
  static LARGE_INTEGER frequency;
  if (frequency.QuadPart == 0)
    QueryPerformanceFrequency(&frequency);
  LARGE_INTEGER count;
  QueryPerformanceCounter(&count);
  return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}
