// What a test program needs to host the catalog: the seven search-index bridge functions that
// the catalog resolves by name in its host (include this header in one file of the program),
// a free loopback port and a raw HTTP exchange with the endpoint.
#pragma once

#include <arpa/inet.h>
#include <contentcatalog.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

extern "C" {
void search(SearchBridgeRequest*, unsigned char* result) {
    *result = 1;
}
void free_search_jni_content(SearchBridgeRequest*) {}
void index_title(const char*, const char*, const char*, const char*, const char*, const char*, int,
                 unsigned char*) {}
void delete_title(const char*, unsigned char*) {}
char* get_unicode_normalized_metadata(const char*, const char*) {
    return nullptr;
}
char* unicode_normalized_words_for_search_term(const char*) {
    return nullptr;
}
void delete_downloaded_item(const char*, const char*, const char*, const char*, const char*,
                            const char*) {}
}

namespace ccattest {

inline int freePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

// Sends a raw request to the loopback port and reads the whole reply.
inline std::string exchange(int port, const std::string& request) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        (void)!send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        char buffer[65536];
        for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) reply.append(buffer, n);
    } else {
        reply = "<no connection>";
    }
    close(fd);
    return reply;
}

// A POST of body to uri with the given extra header lines.
inline std::string postRequest(const std::string& uri, const std::string& body,
                               const std::string& headers) {
    return "POST " + uri + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + headers +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace ccattest
