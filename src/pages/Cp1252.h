// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

// The codec lives in src/text now. This forward stays only until PageLookup.cpp
// includes "text/Cp1252.h" itself; nothing else may include it.
#include "text/Cp1252.h"
