// Every header of the platform layer, for code that uses many of its
// services; code that uses one or two includes those headers instead.
#pragma once

#include "platform/clock.h"
#include "platform/dirsearch.h"
#include "platform/drives.h"
#include "platform/dynlib.h"
#include "platform/files.h"
#include "platform/named.h"
#include "platform/posfile.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/safefile.h"
#include "platform/thread.h"
