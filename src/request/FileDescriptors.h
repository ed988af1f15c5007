// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

namespace www {

// Descriptors that only page lookups may use. When connections have taken every other
// descriptor (accepting then pauses until some close), a client already connected still
// gets its page: a lookup whose open fails for want of descriptors releases the reserve,
// opens again, and takes the reserve back when it is done. A lookup holds at most five
// descriptors at once (web root, directory, entry, listing, page).
constexpr int kDescriptorReserve = 8;

// Raises the soft limit of open files to the hard limit (a class of pupils with many
// connections each must not run the server out at the usual 1,024), then sets the
// reserve aside. Call once at the start of main(); a limit that cannot be raised stays.
void PrepareFileDescriptors();

// Sets count descriptors aside (in addition to those held already). Returns how many
// are held afterwards.
int HoldDescriptorReserve(int count = kDescriptorReserve);

// Gives the held descriptors back to the process; false when none were held.
bool ReleaseDescriptorReserve();

// Takes back as many of the released descriptors as are free again.
void RestoreDescriptorReserve();

// Descriptors released and not yet taken back.
int ReleasedDescriptorReserve();

// errno says that no descriptor was left (EMFILE, ENFILE).
bool IsOutOfDescriptors();

// Runs open (a call that returns a new descriptor, or -1 with errno set); when it fails
// because the process or the system has no descriptor left, releases the reserve and
// runs it once more.
template <typename Open>
int OpenDrawingOnReserve(Open &&open)
{
    const int fd = open();
    if (fd >= 0 || !IsOutOfDescriptors() || !ReleaseDescriptorReserve())
        return fd;
    return open();
}

// Takes the released reserve back when it ends; declare it before the descriptors of
// one lookup, so that it ends after they are closed.
class DescriptorReserveScope
{
public:
    DescriptorReserveScope() = default;
    ~DescriptorReserveScope()
    {
        if (ReleasedDescriptorReserve() > 0)
            RestoreDescriptorReserve();
    }
    DescriptorReserveScope(const DescriptorReserveScope &) = delete;
    DescriptorReserveScope &operator=(const DescriptorReserveScope &) = delete;
};

} // namespace www
