#pragma once

#include <optional>
#include <string>

namespace kestrune {

// The socket the session's local services answer on. The session makes it and hands it to the
// services program (kestrune-services --socket FD): their address is known before they run, and a
// connection made before they answer waits in the socket's queue until they do.
struct ServicesSocket {
    // A new socket listening on a free port of 127.0.0.1, closed on exec; -1 when none can be made.
    static int listen();
    // "127.0.0.1:<port>" of a socket that listens on 127.0.0.1; none for any other descriptor.
    static std::optional<std::string> hostOf(int socket);
};

}  // namespace kestrune
