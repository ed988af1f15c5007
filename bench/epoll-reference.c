// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
//
// The least a server of the request protocol must do, for measuring ours against: one
// thread, epoll, each received text that begins with "REQUEST:" answered with the page
// read anew from the web root and sent as one frame in one send(). No letter case, no
// line conversion (the benchmark pages are in wire form already), no log, no event-loop
// round before the answer, no checks beyond what keeps it from crashing. Not a server to
// run anywhere else.
//
//   cc -O2 -o epoll-reference bench/epoll-reference.c
//   epoll-reference PORT WEB_ROOT LOCAL_ADDRESS
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kMaxFrame = 4 << 20 };

static char g_frame[kMaxFrame];

int main(int argc, char **argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: epoll-reference PORT WEB_ROOT LOCAL_ADDRESS\n");
        return 2;
    }
    const int root = open(argv[2], O_PATH | O_DIRECTORY | O_CLOEXEC);
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    struct sockaddr_in address = {.sin_family = AF_INET,
                                  .sin_port = htons((unsigned short)atoi(argv[1])),
                                  .sin_addr.s_addr = htonl(INADDR_LOOPBACK)};
    if (root < 0 || listener < 0
        || bind(listener, (struct sockaddr *)&address, sizeof address) != 0
        || listen(listener, SOMAXCONN) != 0) {
        perror("epoll-reference");
        return 1;
    }
    const int header = snprintf(g_frame, 64, "<received from %s >\r\n\r\n", argv[3]);
    const int epoll = epoll_create1(EPOLL_CLOEXEC);
    struct epoll_event event = {.events = EPOLLIN, .data.fd = listener};
    epoll_ctl(epoll, EPOLL_CTL_ADD, listener, &event);

    struct epoll_event ready[256];
    char request[4096];
    char path[4200];
    for (;;) {
        const int n = epoll_wait(epoll, ready, 256, -1);
        for (int i = 0; i < n; ++i) {
            const int fd = ready[i].data.fd;
            if (fd == listener) {
                int client;
                while ((client = accept4(listener, NULL, NULL, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0) {
                    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                    struct epoll_event in = {.events = EPOLLIN, .data.fd = client};
                    epoll_ctl(epoll, EPOLL_CTL_ADD, client, &in);
                }
                continue;
            }
            const ssize_t got = recv(fd, request, sizeof request - 1, 0);
            if (got <= 0) {
                if (got == 0 || errno != EAGAIN)
                    close(fd);
                continue;
            }
            request[got] = '\0';
            if (strncmp(request, "REQUEST:", 8) != 0)
                continue;
            const char *target = request + 8;
            const size_t length = strlen(target);
            if (length >= 4 && strcmp(target + length - 4, ".txt") == 0)
                snprintf(path, sizeof path, "%s", target);
            else
                snprintf(path, sizeof path, "%s/index.txt", target);
            const int file = openat(root, path, O_RDONLY | O_CLOEXEC);
            size_t size = (size_t)header;
            struct stat info;
            if (file >= 0 && fstat(file, &info) == 0 && info.st_size < kMaxFrame - 64) {
                const ssize_t body = read(file, g_frame + size, (size_t)info.st_size);
                size += body > 0 ? (size_t)body : 0;
            }
            if (file >= 0)
                close(file);
            memcpy(g_frame + size, "\r\n<end>", 7);
            size += 7;
            // Waiting for room here holds up the others, which a reference may do.
            for (size_t sent = 0; sent < size;) {
                const ssize_t n = send(fd, g_frame + sent, size - sent, MSG_NOSIGNAL);
                struct pollfd room = {.fd = fd, .events = POLLOUT};
                if (n > 0)
                    sent += (size_t)n;
                else if (n < 0 && errno == EAGAIN)
                    poll(&room, 1, -1);
                else
                    break;
            }
        }
    }
}
