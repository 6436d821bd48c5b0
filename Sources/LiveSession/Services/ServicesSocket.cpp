/*
 * Opens a listening TCP socket on the loopback address and tells the host text of such a socket.
 */
#include "LiveSession/Services/ServicesSocket.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kestrune {

int ServicesSocket::listen() {
    const int made = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (made < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port; hostOf finds out which one it took.
    address.sin_port = 0;
    if (::bind(made, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(made, SOMAXCONN) != 0) {
        ::close(made);
        return -1;
    }
    return made;
}

std::optional<std::string> ServicesSocket::hostOf(int socket) {
    int listening = 0;
    socklen_t size = sizeof listening;
    // Asked before the address is read, so a plain file or a connected socket is turned away here.
    if (::getsockopt(socket, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || !listening) return std::nullopt;
    sockaddr_in address{};
    size = sizeof address;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size) != 0 || size != sizeof address ||
        address.sin_family != AF_INET || address.sin_addr.s_addr != htonl(INADDR_LOOPBACK) || address.sin_port == 0) {
        return std::nullopt;
    }
    // The port is stored in network byte order and has to be converted before it is printed.
    return "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
}

}  // namespace kestrune
