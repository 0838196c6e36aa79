#include "WorkerThread.h"

#include <objbase.h>
#include <process.h>

#include "ComApartment.h"

WorkerThread::WorkerThread(const std::vector<WorkerTask>& tasks) : tasks_(tasks)
{
    unsigned id = 0;
    thread_ = UniqueHandle(reinterpret_cast<HANDLE>(
        _beginthreadex(nullptr, 0, &WorkerThread::ThreadProcedure, this, CREATE_SUSPENDED, &id)));
    threadId_ = id;
    stopRequested_.store(false);
}

WorkerThread::~WorkerThread()
{
    stopRequested_.store(true);
    if (!thread_)
        return;
    if (!resumed_.load()) {
        // A suspended thread never ends: let it run just far enough to see
        // that it was abandoned and return without touching its tasks.
        abandoned_.store(true);
        ResumeThread(thread_.Get());
    }
    WaitForSingleObject(thread_.Get(), INFINITE);
}

DWORD WorkerThread::Resume()
{
    if (!thread_)
        return static_cast<DWORD>(-1);
    resumed_.store(true);
    return ResumeThread(thread_.Get());
}

unsigned __stdcall WorkerThread::ThreadProcedure(void* argument)
{
    auto* self = static_cast<WorkerThread*>(argument);
    if (self->abandoned_.load())
        return 0;
    ComApartment apartment;
    self->RunTasks();
    return 0;
}

void WorkerThread::RunTasks()
{
    for (const WorkerTask& task : tasks_)
        task.Run();
    for (const CompletionTask& task : completionTasks_)
        task.Run(completionCode_);
}

DWORD SleepMilliseconds(int milliseconds)
{
    if (milliseconds < 0)
        return WAIT_TIMEOUT;
    // One manual-reset event for the whole process, never signalled: every
    // wait lasts its full duration. Guarded static initialisation makes the
    // first concurrent callers share it.
    static const UniqueHandle neverSignalled(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    return WaitForSingleObject(neverSignalled.Get(), static_cast<DWORD>(milliseconds));
}
