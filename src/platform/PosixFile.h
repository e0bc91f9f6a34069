#pragma once
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace kestrova {

// Writes all of `data` to `fd`, going on after a signal; false on an error (errno says which).
inline bool writeAll(int fd, std::string_view data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace kestrova
