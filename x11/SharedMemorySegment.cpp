#include "SharedMemorySegment.h"

#include "ErrorTrap.h"

#include <sys/ipc.h>
#include <sys/shm.h>

namespace x11 {

SharedMemorySegment::SharedMemorySegment(Display* display, std::size_t size)
    : m_display(display)
{
    m_info.shmid = -1;
    m_info.shmaddr = nullptr;
    m_info.shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (m_info.shmid < 0)
        return;
    void* address = shmat(m_info.shmid, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(m_info.shmid, IPC_RMID, nullptr);
        m_info.shmid = -1;
        return;
    }
    m_info.shmaddr = static_cast<char*>(address);
    m_info.readOnly = False;
    {
        // A server on another machine, or one that may not read our memory, refuses with an
        // X error rather than a failed return.
        ErrorTrap trap(display);
        bool ok = XShmAttach(display, &m_info);
        m_server_attached = ok && !trap.failed();
    }
    // Both sides hold the segment now (or the server never will): the id is no longer needed.
    shmctl(m_info.shmid, IPC_RMID, nullptr);
}

SharedMemorySegment::~SharedMemorySegment()
{
    if (m_server_attached)
        XShmDetach(m_display, &m_info);
    if (m_info.shmaddr)
        shmdt(m_info.shmaddr);
}

}
