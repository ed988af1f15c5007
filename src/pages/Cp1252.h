// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

// The codec lives in src/text now. This forward stays only until the last files that
// include it here (the page lookup) include "text/Cp1252.h" themselves.
#include "text/Cp1252.h"
