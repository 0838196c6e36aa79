/*
 * Tests WorkerThread, which creates its thread suspended for a fixed list of bound tasks. Once
 * resumed, it runs them in order inside a single-threaded COM apartment, then runs completion
 * tasks with the code set on it. Probe records from the worker what the thread saw. The tests
 * cover the stop flag a task can poll, destruction that waits for tasks or ends a thread never
 * resumed, and SleepMilliseconds.
 */
#include "WorkerThread.h"

#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

// A task object that records what its thread saw.
class Probe {
public:
    void Quick() { ++runs; }

    // started lets the test wait until this loop is running before it touches the stop flag.
    void PollUntilStopped()
    {
        started.store(true);
        while (!owner->IsStopRequested())
            SleepMilliseconds(5);
        ++runs;
    }

    void CheckApartment()
    {
        // S_FALSE: the thread already has a single-threaded apartment.
        const HRESULT again = CoInitialize(nullptr);
        if (SUCCEEDED(again))
            CoUninitialize();
        apartmentResult = again;
        threadId = GetCurrentThreadId();
    }

    void Completed(int32_t code) { completionCode = code; }

    WorkerThread* owner = nullptr;
    // Atomic because the worker writes these while the test thread reads them.
    std::atomic<int> runs{0};
    std::atomic<bool> started{false};
    HRESULT apartmentResult = E_FAIL;
    DWORD threadId = 0;
    int32_t completionCode = -1;
};

} // namespace

TEST(WorkerThreadTest, RunsTasksInOrderOnACoInitialisedThread)
{
    Probe probe;
    DWORD threadId = 0;
    {
        WorkerThread thread({WorkerTask::Bind<Probe, &Probe::CheckApartment>(&probe),
                             WorkerTask::Bind<Probe, &Probe::Quick>(&probe)});
        thread.AddCompletionTask(CompletionTask::Bind<Probe, &Probe::Completed>(&probe));
        // Set before Resume, so the completion task receives 7.
        thread.SetCompletionCode(7);
        ASSERT_TRUE(thread.IsCreated());
        threadId = thread.ThreadId();
        Sleep(20);
        // The thread was created suspended: after 20 ms nothing has run.
        EXPECT_EQ(0, probe.runs.load());
        EXPECT_EQ(1u, thread.Resume());
        // Destruction waits for the tasks, which do not poll the stop flag.
    }
    // The tasks ran on the worker whose id ThreadId reported, not on the test thread.
    EXPECT_EQ(threadId, probe.threadId);
    EXPECT_NE(GetCurrentThreadId(), probe.threadId);
    // S_FALSE shows the worker had entered an apartment before the task ran.
    EXPECT_EQ(S_FALSE, probe.apartmentResult);
    // Only Quick counts runs; CheckApartment does not.
    EXPECT_EQ(1, probe.runs.load());
    EXPECT_EQ(7, probe.completionCode);
}

TEST(WorkerThreadTest, DestructionStopsAPollingTask)
{
    Probe probe;
    auto* thread = new WorkerThread({WorkerTask::Bind<Probe, &Probe::PollUntilStopped>(&probe)});
    probe.owner = thread;
    thread->Resume();
    while (!probe.started.load())
        Sleep(1);
    // The flag can be set, read back and cleared; with it cleared, the task is still looping 30 ms
    // later.
    thread->SetStopRequested(true);
    EXPECT_TRUE(thread->IsStopRequested());
    thread->SetStopRequested(false);
    EXPECT_FALSE(thread->IsStopRequested());
    Sleep(30);
    EXPECT_EQ(0, probe.runs.load());
    const DWORD start = GetTickCount();
    // Deleting the thread sets the stop flag itself, so the polling task ends and the destructor
    // returns well within a second.
    delete thread;
    EXPECT_LT(GetTickCount() - start, 1000u);
    EXPECT_EQ(1, probe.runs.load());
}

TEST(WorkerThreadTest, NeverResumedThreadEndsWithoutRunningItsTasks)
{
    Probe probe;
    const DWORD start = GetTickCount();
    {
        WorkerThread thread({WorkerTask::Bind<Probe, &Probe::Quick>(&probe)});
        Sleep(20);
    }
    // A destructor for a never-resumed thread ends it within 2 s without running its tasks.
    EXPECT_LT(GetTickCount() - start, 2000u);
    EXPECT_EQ(0, probe.runs.load());
}

TEST(WorkerThreadTest, SleepMilliseconds)
{
    DWORD start = GetTickCount();
    // Zero and negative times return WAIT_TIMEOUT at once.
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), SleepMilliseconds(0));
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), SleepMilliseconds(-1));
    EXPECT_LT(GetTickCount() - start, 50u);
    start = GetTickCount();
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), SleepMilliseconds(120));
    // The 100 ms bound leaves slack below 120 for GetTickCount's coarse resolution.
    EXPECT_GE(GetTickCount() - start, 100u);
}
