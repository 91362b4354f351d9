// The one exception class of the segmented-set reader and writer, and its
// fixed messages.
#pragma once

#include <string>

#include "engine/core/exception.h"

namespace pellmark {

class ESegError : public Exception {
public:
    using Exception::Exception;
};

// Every message starts with this prefix.
inline constexpr const char* kSegErrorPrefix = "(TSegArchiver) ";

namespace segmsg {
inline constexpr const char* kStreamOpenFailed = "(TSegArchiver) Stream open failed";
inline constexpr const char* kStreamReadFailed = "(TSegArchiver) Stream read failed";
inline constexpr const char* kInvalidSegmentId = "(TSegArchiver) Invalid Segment ID Header";
inline constexpr const char* kInvalidSetHeaderId = "(TSegArchiver) Invalid Segment Header ID";
inline constexpr const char* kInvalidScanId = "(TSegArchiver) Invalid Scan ID Header";
inline constexpr const char* kInvalidArchiveId = "(TSegArchiver) Invalid Archive ID Header";
inline constexpr const char* kInvalidSequence = "(TSegArchiver) Invalid Archive sequence number";
inline constexpr const char* kAborted = "(TSegArchiver) Operation aborted by user";
// Limits of the 8192-byte work buffer: a template or name record must fit
// with a terminating zero behind it.
inline constexpr const char* kTemplateTooLong = "(TSegArchiver) Template longer than 8191 bytes";
inline constexpr const char* kBadRecordWidth = "(TSegArchiver) Name record width outside 1 to 8191";
inline constexpr const char* kBadNameListSize = "(TSegArchiver) Negative name list size";
inline constexpr const char* kBadArchiveSize = "(TSegArchiver) Negative archive size";
inline constexpr const char* kNameListTooLong = "(TSegArchiver) Name list longer than 16 MB";
inline constexpr const char* kUnsafeTemplate = "(TSegArchiver) Unsafe template path: ";
inline constexpr const char* kUnsafeMemberName = "(TSegArchiver) Unsafe member name: ";
}  // namespace segmsg

}  // namespace pellmark
