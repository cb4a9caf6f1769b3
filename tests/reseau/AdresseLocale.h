#pragma once

// 127.0.0.1:port, for the system's socket calls (included after the system's
// own socket headers).
inline sockaddr_in adresseLocale (int port)
{
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons ((uint16_t) port);
    a.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    return a;
}
