/* dvrdb: the archive database of a recording station, read through twelve
   plain functions, with the calendar of its day numbers. One database
   folder per camera; see docs/dvrdb-format.md for what the folder holds.

   Instants are a day number (1 = 1 January 2001) and a time of day in ms.
   dbNativeGetData takes local time, dbNativeGetDataBySysTime UTC.

   Every function may be called from several threads on the same handle. */
#ifndef DVRDB_H
#define DVRDB_H

#include <stdint.h>

/* What the shared library exports: DVRDB_BUILDING is defined while the
   library itself is built, DVRDB_SHARED for its users (the CMake target
   passes it on). Code built into the library statically sees neither. */
#if defined(_WIN32)
#  if defined(DVRDB_BUILDING)
#    define DVRDB_API __declspec(dllexport)
#  elif defined(DVRDB_SHARED)
#    define DVRDB_API __declspec(dllimport)
#  endif
#elif defined(DVRDB_BUILDING) || defined(DVRDB_SHARED)
#  define DVRDB_API __attribute__((visibility("default")))
#endif
#ifndef DVRDB_API
#  define DVRDB_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A handle names one opening of a database: once it is closed, the handle
   reads nothing, even after another database has been opened in its place.
   An open database never has the handle DB_INVALID_HANDLE. */
typedef uint16_t DbHandle;
#define DB_INVALID_HANDLE ((DbHandle)0xFFFF)

/* Status word of a read sample (first 16-bit word of the first section's
   header). */
#define DB_STATUS_CURRENT 0xFFFFu     /* recorded at the asked instant */
#define DB_STATUS_EXPIRED_PICTURE 0u  /* the newest picture is too old for the instant, recorded or not */
#define DB_STATUS_NOT_RECORDED 1u     /* nothing recorded there; the record is zeroed */

/* Value type codes. */
enum {
    DB_TYPE_U8 = 1, DB_TYPE_S8 = 2, DB_TYPE_U16 = 3, DB_TYPE_S16 = 4, DB_TYPE_U32 = 5, DB_TYPE_S32 = 6,
    DB_TYPE_U64_HALVES = 7, DB_TYPE_S64 = 8, DB_TYPE_FLOAT = 9, DB_TYPE_DOUBLE = 10, DB_TYPE_U8_B = 11,
    DB_TYPE_U16_B = 12, DB_TYPE_U32_B = 13, DB_TYPE_OPAQUE = 14, DB_TYPE_BIT = 15
};

/* What the resolver answers for a parameter name. */
typedef struct DbValueInfo {
    int32_t type;        /* value type code */
    const char* format;  /* printf format of the value; for DB_TYPE_BIT "name|bit" */
    int32_t offset;      /* offset of the value in the record (after the 16-byte header) */
} DbValueInfo;

/* Resolver: the value information of *name for a key of the descriptor, or
   null for an unknown name, a stale key or a closed database. The answer
   stays valid for the life of the process. */
typedef const DbValueInfo* (*DbResolver)(uint32_t key, const char** name);

/* Descriptor: six words in this order. */
typedef struct DbDescriptor {
    uint32_t blockSize;      /* 0: block to allocate without a header (record size) */
    uint32_t recordSize;     /* 1: record size without header */
    uint32_t periodMs;       /* 2: recording period (not read by the client) */
    uint32_t keyNoHeader;    /* 3: resolver key for a record without header */
    uint32_t keyWithHeader;  /* 4: resolver key for a record with its 16-byte header */
    DbResolver resolver;     /* 5: the resolver, of native pointer width */
} DbDescriptor;

/* Parameter information delivered by dbGetNextParameter. The texts belong
   to the library and stay valid while the database is open. */
typedef struct DbParameterInfo {
    int32_t type;
    const char* progId;
    const char* name;
    const char* units;
    const char* accuracy;
    const char* description;
    double lowBound;
    double highBound;
    int32_t view;    /* 0 table, 1 trend, 2 table and trend */
    int32_t status;  /* 0 not used, 1 parameter for archive */
} DbParameterInfo;

/* Windows' SYSTEMTIME, used by dbConvertDateTimeToUAPformat. */
typedef struct DbSystemTime {
    uint16_t wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
} DbSystemTime;

/* One section of a sample buffer. dbNativeGetData writes at `current` a
   16-byte header and then the record, when `capacity` holds both:
     header bytes 0-1  status word (DB_STATUS_*)
     header bytes 2-3  0
     header bytes 4-5  day of the record's instant (the clock of the call)
     header bytes 6-7  0
     header bytes 8-11 time of day of the record's instant in ms
     header bytes 12-15 0
   The three sections hold:
     first   the record at or before the asked instant (within one period),
             its status word deciding the sample's status;
     second  the record one period earlier, with its own status;
     third   the same record as the first; the client looks values up here. */
typedef struct DbSampleSection {
    uint8_t descriptor[sizeof(DbDescriptor)];
    char text[128];
    uint8_t* data;
    int32_t capacity;
    uint8_t* current;
} DbSampleSection;

typedef struct DbSampleBuffer {
    DbSampleSection section[3];
} DbSampleBuffer;

/* Opens the database folder; DB_INVALID_HANDLE for an empty path, a missing
   folder or one that holds no valid Prm.cfg. The two flags are accepted
   as 1. */
DVRDB_API DbHandle dbOpenDatabase(const char* folder, int readOnly, int shared);
DVRDB_API void dbCloseDatabase(DbHandle handle);
/* The descriptor; all zero for a handle that is not open. */
DVRDB_API DbDescriptor dbGetDBDsr(DbHandle handle);
DVRDB_API void dbGoToFirstParameter(DbHandle handle);
/* 1 while a record was delivered. */
DVRDB_API int dbGetNextParameter(DbHandle handle, DbParameterInfo* info);
/* Reads the sample at the local instant into buffer, and with the three
   picture pointers given, the newest picture at or before it: RGB, width x
   height x 3 bytes, owned by the library, read-only and valid until the
   next read of the same thread on that handle; *data is null when there is
   none. Files of the folder that are not regular files read as missing. */
DVRDB_API void dbNativeGetData(DbHandle handle, uint16_t day, int32_t time, DbSampleBuffer* buffer, int32_t* width,
                               int32_t* height, uint8_t** data, int32_t flags);
DVRDB_API void dbNativeGetDataBySysTime(DbHandle handle, uint16_t day, int32_t time, DbSampleBuffer* buffer,
                                        int32_t* width, int32_t* height, uint8_t** data, int32_t flags);
/* Names one stored picture. Two reads that give equal names give the same
   picture; a picture recorded again in its place (a ring reused) gets
   another name. */
typedef struct DbPictureId {
    int64_t instant;  /* when it was taken, epoch ms */
    uint64_t file;    /* its file, as a hash of the file's name */
    uint64_t offset;  /* where its bytes lie in that file */
    uint32_t size;    /* how many bytes */
    uint32_t reserved;
} DbPictureId;
/* Reads the sample as dbNativeGetData (utc = 0) or dbNativeGetDataBySysTime
   (utc = 1) with picture pointers does, status words included, and names the
   picture they would give without decoding it. Returns 1, or 0 (*picture all
   zero) when there is none. */
DVRDB_API int32_t dbGetSampleAndPicture(DbHandle handle, uint16_t day, int32_t time, int32_t utc,
                                        DbSampleBuffer* buffer, DbPictureId* picture);
/* Decodes a named picture at the smallest of the decoder's fast reduced
   sizes (n/8 of the stored size, n = 1, 2, 4, 8) that is at least minWidth x
   minHeight; 0 bounds nothing that way, and both 0 decode the stored size.
   RGB, *width x *height x 3 bytes, owned by the library, read-only and valid
   until the next dbDecodePicture of the same thread; *fullWidth x
   *fullHeight is the stored size. Returns 1, or 0 (nothing set) when the
   picture is no longer stored or does not decode. */
DVRDB_API int32_t dbDecodePicture(DbHandle handle, const DbPictureId* picture, int32_t minWidth, int32_t minHeight,
                                  int32_t* width, int32_t* height, int32_t* fullWidth, int32_t* fullHeight,
                                  uint8_t** data);
/* The instant of the first picture after day/time (direction > 0) or of the
   last picture before it (direction < 0), local instants (utc = 0) or UTC,
   however far it lies. Returns 1, or 0 when there is none there or the
   handle is not open (*day and *time unchanged then). */
DVRDB_API int32_t dbFindNeighbourPicture(DbHandle handle, uint16_t day, int32_t time, int32_t direction, int32_t utc,
                                         uint16_t* pictureDay, int32_t* pictureTime);
/* The newest recorded instant in local time; day 1 and time 0 when none. */
DVRDB_API void dbGetActualRecTime(DbHandle handle, uint16_t* day, int32_t* time);
/* The oldest recorded instant, local (utc = 0) or UTC. Returns 1, or 0 when
   nothing is recorded or the handle is not open (*day and *time unchanged
   then). */
DVRDB_API int32_t dbGetOldestRecTime(DbHandle handle, int32_t utc, uint16_t* day, int32_t* time);
/* Moves the instant by ms, normalising the time of day; a move beyond the
   instants a day number holds stops at day 0, 00:00 or at day 0xFFFF,
   23:59:59.999. */
DVRDB_API void dbAddMsToDateTime(uint16_t* day, int32_t* time, int64_t ms);
/* The instant as a signed ms count, to compare and subtract instants. */
DVRDB_API int64_t dbDateTimeToMs(uint16_t day, int32_t time);
/* An instant as epoch ms (utc = 0: a local instant, through the zone; an
   hour the clock repeats reads as its first pass, a skipped one as the
   wall time after the jump) and back. Instants a series or an envelope
   steps through are the epoch ms of its start moved by whole steps. */
DVRDB_API int64_t dbInstantToEpochMs(uint16_t day, int32_t time, int32_t utc);
DVRDB_API void dbEpochMsToInstant(int64_t epochMs, int32_t utc, uint16_t* day, int32_t* time);
/* The local zone's offset from UTC at an instant, in ms east. */
DVRDB_API int64_t dbLocalOffsetMs(int64_t epochMs);
/* A local calendar time to an instant: the day as dbDayNumber, an hour,
   minute, second or ms beyond its range as its highest value. */
DVRDB_API void dbConvertDateTimeToUAPformat(DbSystemTime time, uint16_t* day, int32_t* ms);
/* The calendar of the day numbers, shared with the client: Gregorian, day 1
   = 1 January 2001. A date before 2001 counts as the same date in 2001;
   month 0 counts as 1, months above 12 as 12, day 0 as 1, days beyond the
   month run on into the next month; a date after the last day number gives
   0xFFFF (in June 2180). */
DVRDB_API uint16_t dbDayNumber(uint32_t year, uint32_t month, uint32_t day);
/* The date of any day number; 0 is 31 December 2000. */
DVRDB_API void dbDayNumberToDate(int32_t dayNumber, int32_t* year, int32_t* month, int32_t* day);
/* The number of months in the database's ring; 0 when not open. */
DVRDB_API int32_t dbGetArhDuration(DbHandle handle);

/* Reads count samples without pictures into buffers[0 .. count-1] (a null
   entry is skipped): buffer i as dbNativeGetData (utc = 0) or
   dbNativeGetDataBySysTime (utc = 1) reads it at i x stepMs of elapsed time
   after day/time (local series therefore read both passes of an hour the
   clock repeats). One call for a whole series is much cheaper than a call
   per sample. */
DVRDB_API void dbReadSeries(DbHandle handle, uint16_t day, int32_t time, int64_t stepMs, int32_t count, int32_t utc,
                            DbSampleBuffer* const* buffers);

/* The sections a series read fills, or'ed. */
#define DB_SECTION_FIRST 1
#define DB_SECTION_SECOND 2
#define DB_SECTION_THIRD 4
#define DB_SECTION_ALL 7
/* dbReadSeries filling only the sections named (DB_SECTION_*), each as
   dbReadSeries fills it; the others are left as they are. A reader that
   wants only the values and their status asks for DB_SECTION_THIRD: the
   record one period earlier is then neither checked nor copied. */
DVRDB_API void dbReadSeriesSections(DbHandle handle, uint16_t day, int32_t time, int64_t stepMs, int32_t count,
                                    int32_t utc, int32_t sections, DbSampleBuffer* const* buffers);

/* Statistics of one parameter over an interval of instants [from, to). */
typedef struct DbRangeStats {
    int64_t periods;      /* recording periods in the interval */
    int64_t valid;        /* of them, recorded with a number (a float's NaN is none) */
    int64_t missing;      /* periods - valid: the interval holds missing data when above 0 */
    double minimum;       /* NaN when valid is 0 */
    double maximum;
    double mean;
    uint16_t minimumDay;  /* the first instant of the minimum, in the clock of the call */
    int32_t minimumTime;
    uint16_t maximumDay;  /* the first instant of the maximum */
    int32_t maximumTime;
    int32_t known;        /* 1: a parameter with a numeric reading; 0: unknown or without one (all else 0) */
    int32_t anyZero;      /* bit parameters: a 0 among the valid samples */
    int32_t anyOne;       /* bit parameters: a 1 among them */
} DbRangeStats;

/* The statistics of count parameters (ProgIDs, or "name|bit") over
   [from, to), local instants (utc = 0) or UTC: the exact minimum and
   maximum with their first instants, the mean and the counts, from the
   summaries kept beside the month files and the records at the interval's
   edges; the cost does not grow with the interval. Returns 1, or 0 for a
   handle that is not open (stats all zero). */
DVRDB_API int32_t dbGetRangeStats(DbHandle handle, uint16_t fromDay, int32_t fromTime, uint16_t toDay, int32_t toTime,
                                  int32_t utc, const char* const* progIds, int32_t count, DbRangeStats* stats);

/* The min/max envelope of a trend screen: for columns c = 0 .. columns-1,
   each the interval from c x columnMs to (c + 1) x columnMs of elapsed
   time after the instant day/time, the smallest and the largest value of
   each of count parameters: minimum[p x columns + c], maximum[...]; NaN
   where the column holds no value. A column shorter than 64 recording
   periods is made of its records; a longer one of whole summary nodes,
   each node's extremes put in the columns of their instants: every extreme
   lies in its own column, and a column never shows more than it holds.
   Returns 1, or 0 for a handle that is not open or bad arguments. */
DVRDB_API int32_t dbGetEnvelope(DbHandle handle, uint16_t day, int32_t time, int64_t columnMs, int32_t columns,
                                int32_t utc, const char* const* progIds, int32_t count, double* minimum,
                                double* maximum);

/* Builds the summaries of every month file of a database folder again
   from the records, for archives recorded without them. Needs write access
   to the folder. Returns the number of month files summarised, -1 when the
   folder is no database; a month that a recorder is writing is left to it
   (it keeps its own summaries). */
DVRDB_API int32_t dbRebuildSummaries(const char* folder);

#ifdef __cplusplus
}
#endif

#endif
