// Where the last read of a file broke off, for the message that refuses it.
//
// A loading archive notes, when an archive or file exception is thrown while
// it reads, its file and the place of the next byte it would have read (the
// innermost loading archive of the thread); readers of their own note the
// same through NoteReadFailure. The first failure after ClearReadFailure is
// kept, per thread. Readers that catch the exception and answer FALSE leave
// it here for the caller who tells the user where a file is damaged.
#pragma once

#include "platform/Types.h"

#include <optional>
#include <string>

class CArchive;

namespace platform {

struct SReadFailure
{
    std::string file;        // the file read ("" for memory)
    ULONGLONG position = 0;  // the byte the read had reached
    bool endOfFile = false;  // the file ended before what it announced
};

void ClearReadFailure();
std::optional<SReadFailure> LastReadFailure();
// Kept unless a failure is noted already.
void NoteReadFailure(const SReadFailure& failure);

namespace detail {

// A loading archive's life on its thread (Archive.cpp).
void EnterLoadingArchive(CArchive* archive);
void LeaveLoadingArchive(CArchive* archive);
// Called by the exception helpers just before they throw.
void NoteThrowWhileLoading(bool endOfFile);

} // namespace detail

} // namespace platform
