// The file concerns of the program, each in a header of its own; this one brings them all.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/FileError.h"
#include "common/FileSet.h"
#include "common/FileToRead.h"
#include "common/Folders.h"
#include "common/OwnFiles.h"
#include "common/ReplacementFile.h"
#include "common/SetJournal.h"
#include "common/SetLock.h"
