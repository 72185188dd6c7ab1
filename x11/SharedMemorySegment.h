#pragma once

#include "XHeaders.h"
#include <X11/extensions/XShm.h>

#include <cstddef>

namespace x11 {

// A System V shared-memory segment attached to this process and to the X server. It is
// marked for removal as soon as both have attached, so it cannot outlive the program,
// however the program ends.
class SharedMemorySegment {
public:
    // Nothing is attached when the system or the server refuses; `attached()` says which.
    SharedMemorySegment(Display*, std::size_t size);
    ~SharedMemorySegment();
    SharedMemorySegment(SharedMemorySegment const&) = delete;
    SharedMemorySegment& operator=(SharedMemorySegment const&) = delete;

    bool attached() const { return m_server_attached; }
    XShmSegmentInfo* info() { return &m_info; }
    char* address() const { return m_info.shmaddr; }

private:
    Display* m_display;
    XShmSegmentInfo m_info {};
    bool m_server_attached { false };
};

}
