#pragma once
// Whether memory lies in a System V shared memory segment, as the X11 window
// surface does when the server shares it with the program (MIT-SHM). Such a
// segment is all zero when made, so a surface in a segment nothing has
// written yet is black already. Answered from /proc/self/maps on Linux;
// false elsewhere and whenever it cannot be told.

namespace volmark {

bool inSharedMemorySegment(const void* address);

}  // namespace volmark
