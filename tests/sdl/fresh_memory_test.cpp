// Telling the shared memory of an X11 window surface from the program's own.

#include "platform/sdl/fresh_memory.hpp"

#include <gtest/gtest.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <vector>

namespace volmark {
namespace {

#ifdef __linux__
TEST(FreshMemory, ASharedMemorySegmentIsToldFromOtherMemory) {
    const int id = shmget(IPC_PRIVATE, 1 << 20, IPC_CREAT | 0600);
    ASSERT_GE(id, 0);
    void* segment = shmat(id, nullptr, 0);
    shmctl(id, IPC_RMID, nullptr);  // gone once detached
    ASSERT_NE(segment, reinterpret_cast<void*>(-1));
    auto* bytes = static_cast<char*>(segment);
    EXPECT_TRUE(inSharedMemorySegment(bytes));
    EXPECT_TRUE(inSharedMemorySegment(bytes + (1 << 20) - 1));
    shmdt(segment);

    std::vector<char> heap(1 << 20);
    int onTheStack = 0;
    EXPECT_FALSE(inSharedMemorySegment(heap.data()));
    EXPECT_FALSE(inSharedMemorySegment(&onTheStack));
    EXPECT_FALSE(inSharedMemorySegment(nullptr));
}
#endif

}  // namespace
}  // namespace volmark
