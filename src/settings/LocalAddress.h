// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QHostAddress>
#include <QList>

#include <functional>

namespace www {

// The machine's own IPv4 addresses in dotted form, joined by "\r\n", the first one first;
// the empty text when none is found. It holds a CR exactly when it holds two or more.
QByteArray GetLocalAddresses();

// Builds the address list from what the system reported:
// - lookup: the addresses of the host-name look-up, in its order;
// - interfaces: the addresses of the network interfaces that are up.
// The list holds the IPv4 addresses of the interfaces, those that the look-up names first
// and in its order. Loopback addresses come in only when there is nothing else: on Debian
// the look-up usually gives 127.0.1.1 from /etc/hosts, which no other machine can reach.
// When the interfaces report nothing at all, the look-up's IPv4 addresses serve.
QByteArray BuildAddressList(const QList<QHostAddress> &lookup,
                            const QList<QHostAddress> &interfaces);

using AddressSelector = std::function<QByteArray(const QByteArray &list)>;
using AddressDiscovery = std::function<QByteArray()>;

// localAddress: the first command-line argument (args are the arguments after the program
// name), unchanged; otherwise the discovered list, and when it holds a CR (two or more
// addresses) what select returns for it. select is not called otherwise.
QByteArray DetermineLocalAddress(const QByteArrayList &args, const AddressSelector &select,
                                 const AddressDiscovery &discover = GetLocalAddresses);

} // namespace www
