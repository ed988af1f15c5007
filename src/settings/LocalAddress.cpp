// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "settings/LocalAddress.h"

#include <QHostInfo>
#include <QNetworkInterface>

namespace www {

namespace {

QList<QHostAddress> onlyIPv4(const QList<QHostAddress> &addresses)
{
    QList<QHostAddress> result;
    for (const QHostAddress &address : addresses) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !result.contains(address))
            result.append(address);
    }
    return result;
}

QByteArray joinAddresses(const QList<QHostAddress> &addresses)
{
    QByteArrayList texts;
    for (const QHostAddress &address : addresses)
        texts.append(address.toString().toLatin1());
    return texts.join("\r\n");
}

// Interface addresses, those the look-up names first in its order, then the others in
// the order of the interfaces.
QList<QHostAddress> lookupOrder(const QList<QHostAddress> &lookup,
                                const QList<QHostAddress> &interfaces)
{
    // Interface addresses that the look-up also names come first, in the look-up's order; look-up
    // addresses that no interface has are skipped.
    QList<QHostAddress> ordered;
    for (const QHostAddress &address : lookup) {
        if (interfaces.contains(address))
            ordered.append(address);
    }
    for (const QHostAddress &address : interfaces) {
        if (!ordered.contains(address))
            ordered.append(address);
    }
    return ordered;
}

} // namespace

QByteArray BuildAddressList(const QList<QHostAddress> &lookup,
                            const QList<QHostAddress> &interfaces)
{
    const QList<QHostAddress> lookup4 = onlyIPv4(lookup);
    const QList<QHostAddress> interfaces4 = onlyIPv4(interfaces);
    // When no interface reports an IPv4 address, the look-up's IPv4 list is used as it stands,
    // loopback included.
    if (interfaces4.isEmpty())
        return joinAddresses(lookup4);

    const QList<QHostAddress> ordered = lookupOrder(lookup4, interfaces4);
    QList<QHostAddress> reachable;
    for (const QHostAddress &address : ordered) {
        if (!address.isLoopback())
            reachable.append(address);
    }
    // With only loopback addresses, those are returned rather than the empty text.
    return joinAddresses(reachable.isEmpty() ? ordered : reachable);
}

QByteArray GetLocalAddresses()
{
    // Blocks until the resolver answers, as the start-up expects.
    const QHostInfo host = QHostInfo::fromName(QHostInfo::localHostName());
    // A failed look-up counts as no addresses, so the interfaces alone decide the order.
    const QList<QHostAddress> lookup =
        host.error() == QHostInfo::NoError ? host.addresses() : QList<QHostAddress>();

    QList<QHostAddress> interfaces;
    const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : all) {
        // An interface that is up but not running (no carrier, an unused bridge) cannot be
        // reached by a client either.
        const auto flags = iface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp)
            || !flags.testFlag(QNetworkInterface::IsRunning))
            continue;
        const QList<QNetworkAddressEntry> entries = iface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries)
            interfaces.append(entry.ip());
    }
    return BuildAddressList(lookup, interfaces);
}

QByteArray DetermineLocalAddress(const QByteArrayList &args, const AddressSelector &select,
                                 const AddressDiscovery &discover)
{
    // A given argument wins as it stands, and discover is never called.
    if (!args.isEmpty())
        return args.first();
    // A null discover yields the empty text, which is returned without calling select.
    QByteArray address = discover ? discover() : QByteArray();
    // A single address has no CR and is returned directly; without select the whole CR LF list is
    // returned.
    if (address.contains('\r') && select)
        address = select(address);
    return address;
}

} // namespace www
