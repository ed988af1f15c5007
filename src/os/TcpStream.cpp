// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "os/TcpStream.h"

// What both halves share; each has its own connect, send, receive and close.
namespace www::os {

TcpStream::~TcpStream()
{
    close();
}

TcpStream::TcpStream(TcpStream &&other) noexcept
    : m_socket(std::exchange(other.m_socket, kNoHandle))
    , m_errorText(std::move(other.m_errorText))
{
}

TcpStream &TcpStream::operator=(TcpStream &&other) noexcept
{
    if (this != &other) {
        close();
        m_socket = std::exchange(other.m_socket, kNoHandle);
        m_errorText = std::move(other.m_errorText);
    }
    return *this;
}

} // namespace www::os
